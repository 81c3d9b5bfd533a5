// The script side of the movie advance benchmark's enterFrame rows: setup(n, listen) adds n
// sprites to the main timeline, each with an enterFrame listener when listen is set. The host
// reaches setup as root.api.setup (a movie clip is dynamic; the document class is not).
class EnterFrameBench {
  static var calls = 0;

  static function main() {
    var api = new flash.display.MovieClip();
    api.name = "api";
    Reflect.setField(api, "setup", setup);
    Reflect.setField(api, "calls", function() return calls);
    flash.Lib.current.addChild(api);
  }

  static function setup(n:Int, listen:Bool):Int {
    var root = flash.Lib.current;
    for (i in 0...n) {
      var s = new flash.display.Sprite();
      if (listen) s.addEventListener(flash.events.Event.ENTER_FRAME, onFrame);
      root.addChild(s);
    }
    return root.numChildren;
  }

  static function onFrame(e:flash.events.Event):Void {
    calls++;
  }
}
