// EReg: matching with groups, the text around a match, positions, case-insensitive and multi-line
// flags, global and single replacement ("$1", "$&" and "$$" in the replacement), split, map over
// every match (also over text of several bytes a character), and the patterns every target's
// engine shares (classes, anchors, lazy repeats, lookahead, backreferences). A group that took no
// part is tested against null, never printed.
class Regex {
  static function main() {
    var date = ~/(\d{4})-(\d\d)-(\d\d)/;
    trace(date.match("due 2024-02-29, paid 2024-03-01"));
    trace(date.matched(0) + " " + date.matched(1) + " " + date.matched(3));
    trace("[" + date.matchedLeft() + "] [" + date.matchedRight() + "]");
    var pos = date.matchedPos();
    trace(pos.pos + " " + pos.len);
    trace(date.match("no date here"));

    // A group that took no part reads as null, before or after the last one that did.
    var word = ~/b(x)?(a+)/;
    trace(word.match("cbaaad") + " " + word.matched(2) + " " + (word.matched(1) == null));
    var tail = ~/(a)(b)?(c)?/;
    trace(tail.match("xa") + " " + tail.matched(1) + " " + (tail.matched(2) == null) + " " + (tail.matched(3) == null));
    var ci = ~/hello/i;
    trace(ci.match("Say HeLLo") + " " + ci.matched(0));
    trace(~/^b/.match("a\nb") + " " + ~/^b/m.match("a\nb"));
    trace(~/a.c/.match("a\nc") + " " + ~/a.c/s.match("a\nc"));

    trace(~/o/.replace("foo boo", "0"));
    trace(~/o/g.replace("foo boo", "0"));
    trace(~/(\w+)@(\w+)/g.map("ann@home bob@work", function(r) return r.matched(2) + ":" + r.matched(1)));
    trace(~/x/g.replace("axbx", "$$"));
    trace("[" + ~/\s+/g.replace("  lots   of\tspace ", " ") + "]");

    trace(~/,\s*/g.split("a, b,c,   d").join("|"));
    trace(~/,/.split("1,2,3").join("|"));
    trace(~/-/g.split("-a--b-").length);
    trace(~/\d+/g.map("a1b22c333", function(r) return "<" + r.matched(0).length + ">"));
    trace(~/[aeiou]/g.map("regular", function(r) return r.matched(0).toUpperCase()));

    var count = 0;
    var nums = ~/\d+/;
    var text = "7 apples, 12 pears, 305 plums";
    var rest = text;
    var total = 0;
    while (nums.match(rest)) {
      count++;
      total += Std.parseInt(nums.matched(0));
      rest = nums.matchedRight();
    }
    trace(count + " " + total);
    var g = ~/\d+/g;
    trace(g.matchSub(text, 3) + " " + g.matched(0) + " " + g.matchedPos().pos);

    trace(~/<.+>/.match("<a><b>") ? ~/<.+>/.replace("x<a><b>y", "T") : "none");
    trace(~/<.+?>/.replace("x<a><b>y", "T"));
    trace(~/\w+(?=!)/.match("hey you!") + " " + ~/\w+(?=!)/.replace("hey you!", "[$&]"));
    trace(~/(\w)\1/.match("abccd") + " " + ~/(\w)\1/g.replace("aabbcd", "_"));
    trace(~/^[A-Z][a-z]*$/.match("Vistrel") + " " + ~/^[A-Z][a-z]*$/.match("VisTrel"));
    trace(~/colou?r/.match("color") + " " + ~/^(ab|cd){2}$/.match("abcd") + " " + ~/^(ab|cd){2}$/.match("abce"));
    trace(EReg.escape("1+1=2?") + " " + new EReg(EReg.escape("a.b"), "").match("axb"));
    // Positions count characters, also past text of several bytes a character.
    trace(~/[äöü]/g.map("väter, söhne, mütter", function(r) return r.matched(0) == "ä" ? "ae" : r.matched(0) == "ö" ? "oe" : "ue"));
    var accented = ~/n(\w)/;
    trace(accented.match("été nu") + " " + accented.matchedPos().pos + " " + accented.matchedLeft().length + " " + accented.matchedRight());
    trace(~/(\w+)@(\w+)/.replace("ann@home", "$2 of $1") + " " + ~/o/g.replace("foo", "[$&]") + " " + ~/b/.replace("abc", "$$"));
    var built = new EReg("([a-z]+)=(\\d+)", "g");
    trace(built.map("x=1;yy=22", function(r) return r.matched(1) + "(" + r.matched(2) + ")"));
    trace("end");
  }
}
