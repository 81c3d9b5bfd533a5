#!/bin/sh
# Shows where the haxe unit suite's string tests fail on code-point strings: haxe's interpreter
# (whose strings count code points, as the kit's do) runs the suite's seven string and unicode
# test classes with the suite's UTF-16 branches switched on, as the SWF target compiles them, and
# prints utest's report. Its failing lines are the ones testdata/haxe_unit_known_failures.txt
# records for those classes (see the note there for the two kinds of difference).
#   haxe_unit_utf16_model.sh [HAXE_UNIT_DIR]   (default: ../shared/haxe-unit beside the checkout)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=${1:-$here/../../../../../shared/haxe-unit}
[ -f "$root/tests/unit/flash.hxml" ] || root=$here/../../../../../../shared/haxe-unit
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/Utf16Model.hx" <<'HX'
import utest.Runner;
import utest.ui.Report;

class Utf16Model {
  static function main() {
    var wanted = ["TestUnicode", "TestUnicodeString", "TestString", "TestStringBuf", "TestStringTools",
      "haxe.iterators.TestStringIteratorUnicode", "haxe.iterators.TestStringKeyValueIteratorUnicode"];
    var runner = new Runner();
    for (c in unit.UnitBuilder.generateSpec("src/unitstd")) {
      if (wanted.indexOf(Type.getClassName(Type.getClass(c)).substr("unit.spec.".length)) >= 0) runner.addCase(c);
    }
    var report = Report.create(runner);
    report.displayHeader = AlwaysShowHeader;
    report.displaySuccessResults = NeverShowSuccessResults;
    runner.run();
  }
}
HX
# The suite's own flags (each.hxml), its resources left out; utf16 cannot be set on the command line.
cd "$root/tests/unit"
haxe -D source-header='' --debug -p src -p "$work" -p ../../utest/src --macro 'Macro.init()' --dce full \
  -D analyzer-optimize -D analyzer-user-var-fusion -main Utf16Model \
  --macro 'haxe.macro.Compiler.define("utf16")' --macro 'haxe.macro.Compiler.define("target.utf16")' --interp
