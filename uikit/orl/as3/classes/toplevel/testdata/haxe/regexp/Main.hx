// The RegExp model's table (../../regexp_model.py) run through flash.utils.RegExp and the String
// pattern methods in the movie, printed as the model prints it: positions in characters, texts
// quoted byte by byte. The movie takes its cases from the model's own output, which the harness
// names at compile time (-D twin_expected), so that the table has one copy.
import flash.utils.RegExp;

class Main {
  static function utf8(s:String):Array<Int> {
    var out = [];
    for (i in 0...s.length) {
      var c:Int = s.charCodeAt(i);
      if (c < 0x80) {
        out.push(c);
      } else if (c < 0x800) {
        out.push(0xC0 | (c >> 6));
        out.push(0x80 | (c & 0x3F));
      } else {
        out.push(0xE0 | (c >> 12));
        out.push(0x80 | ((c >> 6) & 0x3F));
        out.push(0x80 | (c & 0x3F));
      }
    }
    return out;
  }

  static function quote(s:String):String {
    var out = new StringBuf();
    out.add('"');
    for (b in utf8(s)) {
      if (b >= 0x20 && b < 0x7F && b != 0x22 && b != 0x5C) {
        out.addChar(b);
      } else {
        out.add("\\x" + StringTools.hex(b, 2));
      }
    }
    out.add('"');
    return out.toString();
  }

  // A quoted text of the model back to a String; `at` moves past it.
  static function unquote(line:String, at:{pos:Int}):String {
    var bytes = [];
    var i = line.indexOf('"', at.pos) + 1;
    while (line.charAt(i) != '"') {
      if (line.charAt(i) == "\\") {
        bytes.push(Std.parseInt("0x" + line.substr(i + 2, 2)));
        i += 4;
      } else {
        bytes.push(line.charCodeAt(i));
        i++;
      }
    }
    at.pos = i + 1;
    var out = new StringBuf();
    var k = 0;
    while (k < bytes.length) {
      var b = bytes[k];
      if (b < 0x80) {
        out.addChar(b);
        k++;
      } else if (b < 0xE0) {
        out.addChar(((b & 0x1F) << 6) | (bytes[k + 1] & 0x3F));
        k += 2;
      } else {
        out.addChar(((b & 0x0F) << 12) | ((bytes[k + 1] & 0x3F) << 6) | (bytes[k + 2] & 0x3F));
        k += 3;
      }
    }
    return out.toString();
  }

  static function names(source:String):Array<String> {
    var found = [];
    var at = source.indexOf("(?P<");
    while (at >= 0) {
      found.push(source.substring(at + 4, source.indexOf(">", at)));
      at = source.indexOf("(?P<", at + 4);
    }
    found.sort(function(a, b) return a < b ? -1 : a > b ? 1 : 0);
    return found;
  }

  static function printMatch(m:Dynamic, source:String):String {
    if (m == null) return "null";
    var elements = [];
    for (i in 0...Std.int(m.length)) elements.push(m[i] == null ? "u" : quote(m[i]));
    var text = "[" + elements.join(",") + "]@" + m.index + " input=" + quote(m.input);
    var groupNames = names(source);
    if (groupNames.length > 0) {
      text += " {" + [for (n in groupNames) n + "=" + quote(Reflect.field(m, n) == null ? "" : Reflect.field(m, n))].join(",") + "}";
    }
    return text;
  }

  static function out(line:String) {
    flash.Lib.trace(line);
  }

  static function main() {
    for (line in Model.text().split("\n")) {
      if (line.substr(0, 5) != "case ") continue;
      out(line);
      var at = {pos: 5};
      var source = unquote(line, at);
      var flagsEnd = line.indexOf(" ", at.pos + 1);
      var flags = line.substring(at.pos + 1, flagsEnd);
      if (flags == "-") flags = "";
      var subject:Dynamic = unquote(line, {pos: flagsEnd});

      var r = new RegExp(source, flags);
      for (i in 0...6) {
        var m = r.exec(subject);
        out("exec " + printMatch(m, source) + " lastIndex=" + r.lastIndex);
        if (m == null) break;
      }
      var splitter = new RegExp(source, flags);
      var pieces:Array<String> = subject.split(splitter);
      out("split [" + [for (p in pieces) quote(p)].join(",") + "] global=" + splitter.global + " lastIndex=" + splitter.lastIndex);
      var matcher = new RegExp(source, flags);
      var matched:Dynamic = subject.match(matcher);
      if (matcher.global) {
        var all:Array<Dynamic> = matched;
        out("match [" + [for (m in all) printMatch(m, source)].join(",") + "]");
      } else {
        out("match " + printMatch(matched, source));
      }
      out("search " + subject.search(new RegExp(source, flags)));
      out("replace " + quote(subject.replace(new RegExp(source, flags), "<$&>")));
      out("replace " + quote(subject.replace(new RegExp(source, flags), "$2|$1|$$|$`|$'|$9|$")));
    }
  }
}
