package vistrel.ui.logic;

/**
	The numbers behind the controls: ranges, snapping and the rows of a list. No display code, so
	that node runs it as well as the player, and both print the same table.

	Every function takes whatever the host wrote (NaN, infinities, a minimum above the maximum,
	indices past either end) and answers a value the control can draw.
**/
class ControlMath {
	/** v when it is a finite number, else the fallback. **/
	public static function finiteOr(v:Float, fallback:Float):Float {
		return Math.isFinite(v) ? v : fallback;
	}

	/** The lower end of a range: the minimum, or 0 when it is not a number. **/
	public static function rangeLow(minimum:Float, maximum:Float):Float {
		return finiteOr(minimum, 0);
	}

	/** The upper end: a maximum below the minimum (or not a number) closes the range at the minimum. **/
	public static function rangeHigh(minimum:Float, maximum:Float):Float {
		var low = rangeLow(minimum, maximum);
		var high = finiteOr(maximum, low);
		return high < low ? low : high;
	}

	/** v inside the range; NaN goes to the low end, the infinities to the nearer end. **/
	public static function clamp(v:Float, minimum:Float, maximum:Float):Float {
		var low = rangeLow(minimum, maximum);
		var high = rangeHigh(minimum, maximum);
		if (Math.isNaN(v) || v < low)
			return low;
		return v > high ? high : v;
	}

	/**
		v on the grid origin + k * interval, rounded to the decimals of the interval and the origin so
		that 3.26 by 0.1 gives 3.3 and not 3.3000000000000003. An interval that is not a positive
		number leaves v alone.
	**/
	public static function snap(v:Float, origin:Float, interval:Float):Float {
		if (!Math.isFinite(v) || !Math.isFinite(interval) || interval <= 0)
			return v;
		var base = finiteOr(origin, 0);
		var steps = Math.round((v - base) / interval);
		var digits = decimals(interval);
		var originDigits = decimals(base);
		if (originDigits > digits)
			digits = originDigits;
		return roundTo(base + steps * interval, digits);
	}

	/** A slider's value: snapped when snapping is on, then inside the range. **/
	public static function sliderValue(v:Float, minimum:Float, maximum:Float, snapping:Bool, interval:Float):Float {
		var low = rangeLow(minimum, maximum);
		var snapped = snapping ? snap(v, low, interval) : v;
		return clamp(snapped, minimum, maximum);
	}

	/** Where v sits along the range, 0 to 1; 0 for an empty range. **/
	public static function fraction(v:Float, minimum:Float, maximum:Float):Float {
		var low = rangeLow(minimum, maximum);
		var high = rangeHigh(minimum, maximum);
		if (high <= low)
			return 0;
		return (clamp(v, minimum, maximum) - low) / (high - low);
	}

	/** The value at a fraction of the range (the fraction clamped to 0 to 1). **/
	public static function valueAt(f:Float, minimum:Float, maximum:Float):Float {
		var low = rangeLow(minimum, maximum);
		var high = rangeHigh(minimum, maximum);
		var t = clamp(f, 0, 1);
		return low + (high - low) * t;
	}

	/** How many decimals x needs, up to 10. **/
	public static function decimals(x:Float):Int {
		if (!Math.isFinite(x))
			return 0;
		var digits = 0;
		var scaled = Math.abs(x);
		while (digits < 10 && Math.abs(scaled - Math.round(scaled)) > 1e-9 * (scaled > 1 ? scaled : 1)) {
			scaled *= 10;
			digits++;
		}
		return digits;
	}

	public static function roundTo(x:Float, digits:Int):Float {
		var p = Math.pow(10, digits);
		return Math.round(x * p) / p;
	}

	/** A progress value 0 to 100; NaN is 0. **/
	public static function percent(v:Float):Float {
		return clamp(v, 0, 100);
	}

	// ---- lists ----

	/** A selection index the list can show: -1 (none) unless 0 <= i < count. **/
	public static function selection(i:Int, count:Int):Int {
		return i >= 0 && i < count ? i : -1;
	}

	/** The rows a pop-up shows: at most menuRowCount (at least one), never more than there are. **/
	public static function visibleRows(count:Int, menuRowCount:Int):Int {
		if (count <= 0)
			return 0;
		var rows = menuRowCount < 1 ? 1 : menuRowCount;
		return rows < count ? rows : count;
	}

	/** The first row shown: inside 0 to count - rows. **/
	public static function firstRow(first:Int, count:Int, rows:Int):Int {
		var last = count - rows;
		if (first > last)
			first = last;
		return first < 0 ? 0 : first;
	}

	/** The first row after scrolling just enough to show row index. **/
	public static function reveal(index:Int, first:Int, count:Int, rows:Int):Int {
		if (index >= 0 && index < count) {
			if (index < first)
				first = index;
			else if (index >= first + rows)
				first = index - rows + 1;
		}
		return firstRow(first, count, rows);
	}

	/** The row under a point y below the pop-up's top, or -1. **/
	public static function rowAt(y:Float, rowHeight:Float, first:Int, rows:Int):Int {
		if (!(y >= 0) || !(rowHeight > 0))
			return -1;
		var r = Math.floor(y / rowHeight);
		return r < rows ? first + r : -1;
	}
}
