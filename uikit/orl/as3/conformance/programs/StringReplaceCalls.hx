// String.replace with a function as the replacement: the function is called for each match with
// the match, every group (undefined for one that took no part), the match's character index and
// the whole text, and its answer goes in as its text, "$" forms left as written. A text pattern
// is replaced at its first occurrence only, a RegExp once unless it is global. The expected text
// is the language's documented answer (ECMAScript's String.prototype.replace gives the same).
class StringReplaceCalls {
  static function re(source:String, flags:String):Dynamic {
    #if flash
    return new flash.utils.RegExp(source, flags);
    #else
    return new js.lib.RegExp(source, flags);
    #end
  }

  static function replace(text:String, pattern:Dynamic, by:Dynamic):String {
    return (cast text : Dynamic).replace(pattern, by);
  }

  // An argument as the call saw it, an absent group told from the empty text.
  static function show(a:Dynamic):String {
    #if flash
    var kind:String = untyped __typeof__(a);
    #else
    var kind:String = js.Syntax.typeof(a);
    #end
    return kind == "undefined" ? "undefined" : kind + " " + Std.string(a);
  }

  // A replacement that records its arguments and answers with a bracketed match.
  static function recorder(calls:Array<String>):Dynamic {
    return Reflect.makeVarArgs(function(args:Array<Dynamic>) {
      calls.push(args.map(show).join(", "));
      return "[" + args[0] + "]";
    });
  }

  static function run(label:String, text:String, pattern:Dynamic) {
    var calls = [];
    var result = replace(text, pattern, recorder(calls));
    trace(label + ": " + result);
    for (c in calls) trace("  (" + c + ")");
  }

  static function main() {
    run("text pattern", "one fish two fish", "fish");
    run("text pattern absent", "one fish", "cat");
    run("empty text pattern", "ab", "");
    run("non-global", "a1b22c333", re("\\d+", ""));
    run("global", "a1b22c333", re("\\d+", "g"));
    run("no match", "abc", re("\\d", "g"));
    run("groups", "x=1; y; z=3", re("(\\w)(=(\\d))?", "g"));
    run("empty matches", "ab", re("x*", "g"));

    var g = re("o", "g");
    trace(replace("foo", g, Reflect.makeVarArgs(function(_) return 2.5)));
    trace(replace("foo", g, Reflect.makeVarArgs(function(_) return null)));
    trace(replace("foo", re("(o)", ""), Reflect.makeVarArgs(function(_) return "$1$&$$")));
    trace(replace("foo", "f", Reflect.makeVarArgs(function(_) return "$'")));
    trace(g.global + " " + g.lastIndex);

    var pairs = re("(\\w+)=(\\w+)", "g");
    trace(replace("a=b, c=d", pairs, function(m:String, k:String, v:String, at:Int, all:String) return v + "=" + k + "@" + at));
    trace(replace("an accented \u00e9t\u00e9", re("t", "g"), Reflect.makeVarArgs(function(args:Array<Dynamic>) return "<" + args[1] + ">")));
    trace("end");
  }
}
