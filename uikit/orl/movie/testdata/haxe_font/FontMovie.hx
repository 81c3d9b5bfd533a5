// A movie whose only content is DejaVu Sans embedded as a DefineFont3 tag, for the font
// manager's tests: a real font source beside the tests' own writer. Its script is never run.
@:font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "A-Za-z0-9")
class DejaVu extends flash.text.Font {}

class FontMovie {
  static function main() {
    flash.text.Font.registerFont(DejaVu);
  }
}
