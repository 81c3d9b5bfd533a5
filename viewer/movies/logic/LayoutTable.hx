import vistrel.ui.logic.Box;
import vistrel.ui.logic.Layout;

/**
	Prints the layout table of viewer/movies/README.md: every control's box, in window pixels, for
	a few window sizes and scales. The README's table must equal this output (a test compares
	them), so the table is never out of step with the movies.
**/
class LayoutTable {
	static var SIZES = [[1024, 768, 1.0], [1024, 768, 1.5], [1920, 1080, 1.0], [800, 600, 0.5]];

	static function main() {
		var head = "| movie | control |";
		var rule = "|---|---|";
		for (s in SIZES) {
			head += " " + s[0] + " × " + s[1] + " at " + Math.round(s[2] * 100) + " % |";
			rule += "---|";
		}
		haxe.Log.trace(head, null);
		haxe.Log.trace(rule, null);
		var movies = ["hud", "settings", "message", "loading", "menu", "about"];
		for (movie in movies) {
			var columns = [for (s in SIZES) boxes(movie, s[0], s[1], s[2])];
			for (i in 0...columns[0].length) {
				var line = "| " + movie + " | " + columns[0][i].name + " |";
				for (c in columns)
					line += " " + cell(c[i], movie == "message") + " |";
				haxe.Log.trace(line, null);
			}
		}
	}

	static function boxes(movie:String, w:Float, h:Float, s:Float):Array<Box> {
		return switch (movie) {
			case "hud": Layout.hud(w, h, s);
			case "settings": Layout.settings(w, h, s);
			case "message": Layout.message(w, h, s);
			case "loading": Layout.loading(w, h, s);
			case "menu": Layout.menu(w, h, s);
			default: Layout.about(w, h, s);
		}
	}

	/** "x, y, w × h" rounded to whole pixels; an anchor (message) gives its point only. **/
	static function cell(b:Box, anchor:Bool):String {
		var r = function(v:Float) return Std.string(Math.round(v));
		return anchor ? r(b.x) + ", " + r(b.y) : r(b.x) + ", " + r(b.y) + ", " + r(b.w) + " × " + r(b.h);
	}
}
