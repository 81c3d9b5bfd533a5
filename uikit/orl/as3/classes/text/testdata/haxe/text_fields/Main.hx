// Script-made text fields, TextFormat and its conversions, StyleSheet and the small text
// classes. The flash package has no JavaScript twin: expected.txt is written by hand from the
// ActionScript 3 reference and the conversion rules.
import flash.text.StyleSheet;
import flash.text.TextField;
import flash.text.TextFormat;

class Main {
  static function err(f:Void->Void):String {
    try {
      f();
      return "no error";
    } catch (e:flash.errors.Error) {
      return "error " + e.errorID;
    }
  }

  static function fmt(f:TextFormat):String {
    var values:Array<Dynamic> = [f.size, f.blockIndent, f.indent, f.letterSpacing, f.align, f.color, f.url, f.target, f.bold];
    return values.map(function(v) return Std.string(v)).join(" ");
  }

  static function main() {
    // A new TextFormat: every property null.
    var none = new TextFormat();
    flash.Lib.trace(fmt(none) + " " + Std.string(none.font) + " " + Std.string(none.tabStops));
    var s:Dynamic = new TextFormat();
    s.size = "14";
    flash.Lib.trace(s.size + " " + Std.isOfType(s.size, String));

    // A script-made field.
    var t = new TextField();
    flash.Lib.trace(t.width + " " + t.height + " [" + t.text + "] " + t.length);
    t.text = "abcdef";
    flash.Lib.trace(t.text + " " + t.length);

    // Values the conversion clamps or drops.
    var f:Dynamic = new TextFormat();
    f.size = 200;
    f.blockIndent = -10;
    f.indent = 1000;
    f.letterSpacing = -800;
    f.align = "Center";
    f.color = 0xAB123456;
    f.url = "";
    f.target = "_blank";
    t.setTextFormat(f);
    flash.Lib.trace(fmt(t.getTextFormat()));
    var g:Dynamic = new TextFormat();
    g.size = -3;
    g.bold = true;
    g.align = "center";
    t.setTextFormat(g, 0, 3);
    flash.Lib.trace(fmt(t.getTextFormat(1)));
    flash.Lib.trace(fmt(t.getTextFormat(3, 3)));
    flash.Lib.trace(t.getTextFormat(4).bold);

    // replaceText takes the format of the character it starts at.
    t.replaceText(2, 4, "xyz");
    flash.Lib.trace(t.text + " " + t.getTextFormat(2).bold + " " + t.getTextFormat(5).bold);
    t.replaceText(5, 2, "no");
    t.replaceText(-1, 2, "no");
    flash.Lib.trace(t.text);

    // Selections and replacing them.
    var r = new TextField();
    r.text = "abcd";
    r.setSelection(1, 3);
    flash.Lib.trace(r.selectionBeginIndex + " " + r.selectionEndIndex);
    r.replaceSelectedText("X");
    flash.Lib.trace(r.text + " " + r.caretIndex);

    // Line queries past the last line.
    var n = r.numLines;
    flash.Lib.trace(n + " [" + r.getLineText(n) + "] " + r.getLineLength(n) + " " + r.getLineOffset(n) + " " + r.getLineMetrics(n));
    flash.Lib.trace(r.getCharBoundaries(r.length) + " " + r.getLineIndexOfChar(-1) + " " + r.getFirstCharInParagraph(-1));

    // Properties.
    var td:Dynamic = t;
    td.autoSize = "center";
    td.autoSize = "bogus";
    flash.Lib.trace(t.autoSize);
    td.autoSize = "none";
    td.autoSize = "bogus";
    flash.Lib.trace(t.autoSize);
    t.scrollV = 0;
    flash.Lib.trace(t.scrollV);
    t.scrollH = -5;
    flash.Lib.trace(t.scrollH);
    t.maxChars = 7;
    t.maxChars = -1;
    flash.Lib.trace(t.maxChars);
    t.maxChars = 0;
    flash.Lib.trace(t.maxChars);
    flash.Lib.trace(t.restrict);
    t.restrict = "";
    flash.Lib.trace(t.restrict == "" && t.restrict != null);
    t.restrict = null;
    flash.Lib.trace(t.restrict);
    t.backgroundColor = 0xFF0000;
    flash.Lib.trace(t.background + " " + t.backgroundColor);
    t.background = true;
    flash.Lib.trace(t.background + " " + t.backgroundColor);
    t.textColor = 0x7F00FF00;
    flash.Lib.trace(t.textColor);
    td.type = "input";
    flash.Lib.trace(t.type);
    td.type = "dynamic";
    flash.Lib.trace(t.type);
    flash.Lib.trace(t.defaultTextFormat != t.defaultTextFormat);
    flash.Lib.trace(t.multiline + " " + t.wordWrap + " " + t.displayAsPassword);
    t.wordWrap = true;
    t.displayAsPassword = true;
    flash.Lib.trace(t.wordWrap + " " + t.displayAsPassword);

    // A style sheet keeps a field from being edited.
    var sheetField = new TextField();
    var sheet = new StyleSheet();
    sheetField.styleSheet = sheet;
    var sd:Dynamic = sheetField;
    sd.type = "input";
    flash.Lib.trace(sheetField.type + " " + (sheetField.styleSheet == sheet));
    sheetField.styleSheet = null;
    flash.Lib.trace(sheetField.styleSheet);

    // Styles.
    sheet.setStyle(".note", {color: "#FF0000"});
    var note:Dynamic = sheet.getStyle(".note");
    flash.Lib.trace(note.color + " " + sheet.styleNames.join(","));
    sheet.setStyle(".note", null);
    flash.Lib.trace(sheet.getStyle(".note") + " " + sheet.styleNames.length);
    sheet.setStyle("p", {fontFamily: "Deja Vu", marginLeft: 4, marginRight: 6});
    var p:Dynamic = sheet.getStyle("p");
    flash.Lib.trace(p.fontFamily + " " + p.marginLeft + " " + p.marginRight + " " + Reflect.fields(p).length);
    sheet.setStyle("h", "color: red");
    sheet.setStyle("", {color: "#00FF00"});
    flash.Lib.trace(sheet.styleNames.join(","));
    // A value cannot add a declaration or a selector.
    sheet.setStyle("q", {color: "#010203;font-size:40}x{color:#FFFFFF"});
    var q:Dynamic = sheet.getStyle("q");
    flash.Lib.trace(sheet.getStyle("x") + " " + (q == null ? "none" : Std.string(q.fontSize)));
    sheet.parseCSS("a { color: #00ff00; font-size: 12px; text-align: center; } .big { font-weight: bold; }");
    var a:Dynamic = sheet.getStyle("a");
    flash.Lib.trace(a.color + " " + a.fontSize + " " + a.textAlign + " " + (sheet.getStyle(".big") : Dynamic).fontWeight);
    sheet.clear();
    flash.Lib.trace(sheet.styleNames.length);

    // transform.
    flash.Lib.trace(sheet.transform(null));
    var tf = sheet.transform({color: "#00ff00", fontSize: "12px", fontStyle: "norm", fontWeight: "bolder"});
    flash.Lib.trace(tf.color + " " + tf.size + " " + tf.italic + " " + tf.bold);
    tf = sheet.transform({fontStyle: "italics", textDecoration: "", kerning: "true"});
    flash.Lib.trace(tf.italic + " " + tf.underline + " " + tf.kerning);
    tf = sheet.transform({fontSize: "12.5px", textIndent: "x"});
    flash.Lib.trace(tf.size + " " + tf.indent);

    // The small classes.
    var tlm:Dynamic = flash.text.TextLineMetrics;
    var m:Dynamic = Type.createInstance(tlm, [1, 2, 3]);
    flash.Lib.trace(m.ascent + " " + m.descent + " " + m.height + " " + m.leading + " " + m.width + " " + m.x);
    m = new flash.text.TextLineMetrics(1, 2, 3, 4, 5, 6);
    flash.Lib.trace(m.ascent + " " + m.x);
    var c = new flash.text.CSMSettings(10, 0, 0);
    flash.Lib.trace(c.fontSize + " " + c.insideCutoff + " " + c.outsideCutoff);
    var csm:Dynamic = flash.text.CSMSettings;
    flash.Lib.trace(err(function() Type.createInstance(csm, [])));
    flash.Lib.trace(err(function() flash.text.Font.registerFont(null)));
    flash.Lib.trace(err(function() flash.text.Font.registerFont(TextField)));
    flash.Lib.trace(err(function() flash.text.Font.registerFont(flash.text.Font)));
    flash.Lib.trace(flash.text.Font.enumerateFonts().length);
    flash.Lib.trace(flash.text.TextFieldAutoSize.CENTER + " " + flash.text.TextFormatAlign.JUSTIFY + " " + flash.text.FontStyle.BOLD_ITALIC
      + " " + flash.text.TextFieldType.INPUT + " " + flash.text.AntiAliasType.ADVANCED + " " + flash.text.GridFitType.SUBPIXEL);
    var snap = new flash.display.Sprite().textSnapshot;
    flash.Lib.trace(snap.charCount + " [" + snap.getText(0, 5) + "] " + snap.findText(0, "a", false));
  }
}
