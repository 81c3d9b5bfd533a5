// waits for the stage: compiled without dontWaitStage, so haxe's boot class reads the stage's size
// before it starts the program, from the document class's constructor. A method called from there
// raises a ReferenceError nothing catches: the error is logged, the movie goes on playing, and
// tearing the movie down frees its VM (it once stayed behind).
class StageWaitThrows {
  static function main() {
    trace("starting");
    new StageWaitThrows();
  }

  function new() {
    read();
  }

  function read() {
    var stage:Dynamic = flash.Lib.current.stage;
    trace(stage.noSuchProperty);
  }
}
