// Text laid out with an embedded font against fonttools: DejaVu Sans embedded for the letters and
// the space, registered, and set at size 20 in red. The line's textWidth, each character's left
// edge and the line starts of a word-wrapped field 100 px wide must equal text_oracle.py's
// (fonttools' advances x 20 / unitsPerEm after the 2 px gutter, a greedy wrap) within 0.05 px per
// character summed (the kit places glyphs on whole twips, as the player does: each advance is
// rounded to 1/20 px); hasGlyphs must match the embedded set. The movie reads the model's lines (embedded when it is
// compiled) and traces each one as it stands when its own values agree, else its own values.
// The line stays on the stage at (10, 10) for the drawn check (conformance/drawing_test.cpp).
import flash.text.Font;
import flash.text.TextField;
import flash.text.TextFormat;

@:font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "A-Za-z ")
class DejaVu extends Font {}

class Main {
  static inline var TOLERANCE = 0.05;

  static function field(text:String):TextField {
    var t = new TextField();
    t.embedFonts = true;
    t.defaultTextFormat = new TextFormat("DejaVu Sans", 20, 0xFF0000);
    t.text = text;
    return t;
  }

  // The model's line when every token agrees, else the movie's own. Numbers agree within the
  // tolerance times the characters they sum over (`spans`; other tokens exactly).
  static function agree(model:Array<String>, own:Array<String>, spans:Array<Int>):String {
    var same = model.length == own.length;
    var i = 0;
    while (same && i < own.length) {
      var a = Std.parseFloat(model[i]), b = Std.parseFloat(own[i]);
      var span = i < spans.length ? spans[i] : 0;
      same = span == 0 ? model[i] == own[i] : Math.abs(a - b) <= TOLERANCE * span;
      i++;
    }
    return (same ? model : own).join(" ");
  }

  static function main() {
    Font.registerFont(DejaVu);
    var font = new DejaVu();
    for (line in Model.text().split("\n")) {
      if (line == "") continue;
      var model = line.split(" ");
      var own:Array<String> = [model[0]];
      var spans = [0, 0];
      var text = model[1].split("_").join(" ");
      own.push(model[1]);
      switch (model[0]) {
        case "line":
          var t = field(text);
          t.width = 300;
          t.height = 40;
          t.x = 10;
          t.y = 10;
          flash.Lib.current.addChild(t);
          own.push(Std.string(t.textWidth));
          spans.push(text.length);
          for (i in 0...text.length) {
            own.push(Std.string(t.getCharBoundaries(i).x));
            spans.push(i < 1 ? 1 : i);
          }
        case "wrap":
          var t = field(text);
          t.width = 100;
          t.wordWrap = true;
          t.multiline = true;
          for (i in 0...t.numLines) own.push(Std.string(t.getLineOffset(i)));
        case "glyphs":
          own.push(Std.string(font.hasGlyphs(text)));
      }
      flash.Lib.trace(agree(model, own, spans));
    }
  }
}
