// Font classes: a class bound to an embedded font (DejaVu Sans, letters and digits) takes the
// font when made; the movie's font is listed once, registered or not; a Font class with no font
// embedded has none.
// expected.txt is written by hand from the ActionScript 3 reference and the embedded ranges.
import flash.text.Font;

@:font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "A-Za-z0-9")
class DejaVu extends Font {}

class Nothing extends Font {}

class Main {
  static function main() {
    flash.Lib.trace(Font.enumerateFonts().length);
    Font.registerFont(DejaVu);
    var fonts = Font.enumerateFonts();
    flash.Lib.trace(fonts.length + " " + fonts[0].fontName + " " + fonts[0].fontStyle + " " + fonts[0].fontType);
    var d = new DejaVu();
    flash.Lib.trace(d.fontName + " " + d.hasGlyphs("Abc09") + " " + d.hasGlyphs("a b") + " " + d.hasGlyphs("") + " " + d.hasGlyphs("\u00e9"));
    var n = new Nothing();
    flash.Lib.trace(n.fontName + " " + n.hasGlyphs("") + " " + n.fontStyle + " " + n.fontType);
    Font.registerFont(DejaVu);
    flash.Lib.trace(Font.enumerateFonts().length);
  }
}
