package vistrel.ui.logic;

/** A named rectangle in window pixels. **/
class Box {
	public var name:String;
	public var x:Float;
	public var y:Float;
	public var w:Float;
	public var h:Float;

	public function new(name:String, x:Float, y:Float, w:Float, h:Float) {
		this.name = name;
		this.x = x;
		this.y = y;
		this.w = w;
		this.h = h;
	}

	public function right():Float {
		return x + w;
	}

	public function bottom():Float {
		return y + h;
	}

	public function overlaps(o:Box):Bool {
		return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
	}

	public function inside(width:Float, height:Float):Bool {
		return x >= 0 && y >= 0 && right() <= width && bottom() <= height;
	}

	/** The box with every number rounded to a hundredth, for tables. **/
	public function text():String {
		return name + " " + r(x) + " " + r(y) + " " + r(w) + " " + r(h);
	}

	static function r(v:Float):String {
		return Std.string(Math.round(v * 100) / 100);
	}
}
