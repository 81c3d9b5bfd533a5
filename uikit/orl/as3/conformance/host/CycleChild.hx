// The movie UnloadCycles loads and unloads over and over: it defines CycleMark, which the loading
// movie looks up by name, and keeps a little of its own (a static array and a stage listener).
class CycleMark {
  public static var kept:Array<Int> = [for (i in 0...64) i];
}

class CycleChild {
  static function main() {
    flash.Lib.current.stage.addEventListener("cycle", function(e) CycleMark.kept.push(1));
  }
}
