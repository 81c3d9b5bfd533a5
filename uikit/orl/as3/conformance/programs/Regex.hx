// EReg: matching with groups, the text around a match, positions, case-insensitive and multi-line
// flags, global and single replacement, split, map over every match (which builds texts from
// groups: an ActionScript replacement is inserted as written, "$" included), and the patterns
// every target's engine shares (classes, anchors, lazy repeats, lookahead, backreferences). A
// group that took no part is tested against null, never printed.
class Regex {
  static function main() {
    var date = ~/(\d{4})-(\d\d)-(\d\d)/;
    trace(date.match("due 2024-02-29, paid 2024-03-01"));
    trace(date.matched(0) + " " + date.matched(1) + " " + date.matched(3));
    trace("[" + date.matchedLeft() + "] [" + date.matchedRight() + "]");
    var pos = date.matchedPos();
    trace(pos.pos + " " + pos.len);
    trace(date.match("no date here"));

    // A group that took no part before the last one that did reads as null; after it, the
    // ActionScript match has no element at all (matched would throw), so none is read there.
    var word = ~/b(x)?(a+)/;
    trace(word.match("cbaaad") + " " + word.matched(2) + " " + (word.matched(1) == null));
    var ci = ~/hello/i;
    trace(ci.match("Say HeLLo") + " " + ci.matched(0));
    trace(~/^b/.match("a\nb") + " " + ~/^b/m.match("a\nb"));
    trace(~/a.c/.match("a\nc") + " " + ~/a.c/s.match("a\nc"));

    trace(~/o/.replace("foo boo", "0"));
    trace(~/o/g.replace("foo boo", "0"));
    trace(~/(\w+)@(\w+)/g.map("ann@home bob@work", function(r) return r.matched(2) + ":" + r.matched(1)));
    // ActionScript inserts a replacement as written: "$" refers to nothing.
    trace(~/x/g.replace("axbx", "$$")); // swf: a$$b$$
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
    trace(~/\w+(?=!)/.match("hey you!") + " " + ~/\w+(?=!)/.replace("hey you!", "[$&]")); // swf: true hey [$&]!
    trace(~/(\w)\1/.match("abccd") + " " + ~/(\w)\1/g.replace("aabbcd", "_"));
    trace(~/^[A-Z][a-z]*$/.match("Vistrel") + " " + ~/^[A-Z][a-z]*$/.match("VisTrel"));
    trace(~/colou?r/.match("color") + " " + ~/^(ab|cd){2}$/.match("abcd") + " " + ~/^(ab|cd){2}$/.match("abce"));
    // EReg.escape inserts "\\$&" for each special character, which ActionScript takes as written.
    trace(EReg.escape("1+1=2?") + " " + new EReg(EReg.escape("a.b"), "").match("axb")); // swf: 1\$&1=2\$& false
    var built = new EReg("([a-z]+)=(\\d+)", "g");
    trace(built.map("x=1;yy=22", function(r) return r.matched(1) + "(" + r.matched(2) + ")"));
    trace("end");
  }
}
