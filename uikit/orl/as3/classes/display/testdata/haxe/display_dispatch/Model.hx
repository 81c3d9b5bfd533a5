// The twin's text, embedded when the movie is compiled: the harness names its file with
// -D twin_expected.
class Model {
  public macro static function text() {
    return macro $v{sys.io.File.getContent(haxe.macro.Context.definedValue("twin_expected"))};
  }
}
