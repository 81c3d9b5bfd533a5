import vistrel.ui.logic.Box;
import vistrel.ui.logic.ControlMath as M;
import vistrel.ui.logic.Layout;

/**
	Prints the controls' arithmetic and the layouts' soundness as a table whose right-hand sides
	were written by hand in expected.txt. Built for node (haxe -js) and as a movie for the kit
	(-swf -D native_trace): each must print exactly that file.
**/
class LogicCheck {
	static function out(line:String) {
		// Without position information both targets print the text alone.
		haxe.Log.trace(line, null);
	}

	static function show(label:String, v:Dynamic) {
		out(label + " -> " + Std.string(v));
	}

	static function main() {
		var nan = Math.NaN;
		var inf = Math.POSITIVE_INFINITY;

		show("snap 37.4 by 1", M.snap(37.4, 0, 1));
		show("snap 37.6 by 1", M.snap(37.6, 0, 1));
		show("snap 3.26 by 0.1", M.snap(3.26, 0, 0.1));
		show("snap 3.24 by 0.1", M.snap(3.24, 0, 0.1));
		show("snap 7.3 by 0.25 from 0.5", M.snap(7.3, 0.5, 0.25));
		show("snap 2.5 by 0", M.snap(2.5, 0, 0));
		show("snap 2.5 by NaN", M.snap(2.5, 0, nan));
		show("snap NaN by 1", M.snap(nan, 0, 1));
		show("slider 37.4 in 0..100 by 1", M.sliderValue(37.4, 0, 100, true, 1));
		show("slider 3.26 in 1..32 by 0.1", M.sliderValue(3.26, 1, 32, true, 0.1));
		show("slider 3.26 in 1..32 unsnapped", M.sliderValue(3.26, 1, 32, false, 0.1));
		show("slider 150 in 4..128 by 1", M.sliderValue(150, 4, 128, true, 1));
		show("slider 31.97 in 1..32 by 0.1", M.sliderValue(31.97, 1, 32, true, 0.1));
		show("slider NaN in 4..128 by 1", M.sliderValue(nan, 4, 128, true, 1));
		show("slider 5 in 10..2 (minimum above maximum)", M.sliderValue(5, 10, 2, false, 0));
		show("slider 50 in 10..2 (minimum above maximum)", M.sliderValue(50, 10, 2, true, 1));
		show("slider -Infinity in 0..10", M.sliderValue(-inf, 0, 10, false, 0));
		show("slider Infinity in 0..10", M.sliderValue(inf, 0, 10, false, 0));
		show("slider 5 in NaN..NaN", M.sliderValue(5, nan, nan, false, 0));
		show("slider 5 in 0..NaN", M.sliderValue(5, 0, nan, false, 0));
		show("fraction 25 in 0..100", M.fraction(25, 0, 100));
		show("fraction 5 in 10..2", M.fraction(5, 10, 2));
		show("value at 0.5 of 4..128", M.valueAt(0.5, 4, 128));
		show("value at 1.5 of 4..128", M.valueAt(1.5, 4, 128));
		show("percent 37", M.percent(37));
		show("percent -1", M.percent(-1));
		show("percent 150", M.percent(150));
		show("percent NaN", M.percent(nan));
		show("decimals of 0.1", M.decimals(0.1));
		show("decimals of 0.25", M.decimals(0.25));
		show("decimals of 1", M.decimals(1));
		show("rows of 14 in 10", M.visibleRows(14, 10));
		show("rows of 3 in 10", M.visibleRows(3, 10));
		show("rows of 5 in 0", M.visibleRows(5, 0));
		show("rows of 0 in 10", M.visibleRows(0, 10));
		var first = M.firstRow(99, 14, 10);
		show("14 rows in 10 at the end show", first + " to " + (first + M.visibleRows(14, 10) - 1));
		show("first row -5 of 14 in 10", M.firstRow(-5, 14, 10));
		show("first row 2 of 3 in 10", M.firstRow(2, 3, 10));
		show("reveal 12 from 0 of 14 in 10", M.reveal(12, 0, 14, 10));
		show("reveal 2 from 3 of 14 in 10", M.reveal(2, 3, 14, 10));
		show("reveal 20 from 3 of 14 in 10", M.reveal(20, 3, 14, 10));
		show("selection 13 of 14", M.selection(13, 14));
		show("selection 14 of 14", M.selection(14, 14));
		show("selection -1 of 14", M.selection(-1, 14));
		show("row at 45 by 20 from 4 of 10", M.rowAt(45, 20, 4, 10));
		show("row at 250 by 20 from 4 of 10", M.rowAt(250, 20, 4, 10));
		show("row at -1 by 20 from 4 of 10", M.rowAt(-1, 20, 4, 10));
		show("scale NaN", Layout.userScale(nan));
		show("scale 0.1", Layout.userScale(0.1));
		show("scale 9", Layout.userScale(9));
		show("HUD scale 1.5 at 800x600", M.roundTo(Layout.hudScale(800, 600, 1.5), 4));
		show("HUD scale 1.5 at 1024x768", Layout.hudScale(1024, 768, 1.5));

		for (size in [[800, 600], [1024, 768], [1920, 1080]]) {
			for (scale in [0.5, 1.0, 1.5]) {
				var w = size[0], h = size[1];
				var at = " " + w + "x" + h + " at " + scale;
				show("hud" + at, soundness(Layout.hud(w, h, scale), w, h, true));
				show("settings" + at, soundness(Layout.settings(w, h, scale), w, h, false));
				show("settings beside the hud" + at, apart(Layout.settingsPanel(w, h, scale), Layout.hud(w, h, scale)));
				show("loading" + at, soundness(Layout.loading(w, h, scale), w, h, true));
				show("menu" + at, soundness(Layout.menu(w, h, scale), w, h, true));
			}
		}
		out("end");
	}

	/** "inside, apart" when every box is in the window and (when asked) no two overlap. **/
	static function soundness(boxes:Array<Box>, w:Float, h:Float, disjoint:Bool):String {
		for (b in boxes)
			if (!b.inside(w, h) || b.w <= 0 || b.h <= 0)
				return b.name + " outside: " + b.text();
		// The settings panel holds its controls: only the controls must keep apart.
		var first = disjoint ? 0 : 1;
		for (i in first...boxes.length)
			for (j in i + 1...boxes.length)
				if (boxes[i].overlaps(boxes[j]))
					return boxes[i].name + " overlaps " + boxes[j].name;
		return "inside, apart";
	}

	static function apart(panel:Box, others:Array<Box>):String {
		for (b in others)
			if (panel.overlaps(b))
				return "overlaps " + b.name;
		return "apart";
	}
}
