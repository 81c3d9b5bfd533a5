package vistrel.ui.controls;

import flash.display.Sprite;
import vistrel.ui.Palette;
import vistrel.ui.logic.ControlMath;

/** A track filled from the left to `value` percent (0 to 100; NaN and values outside are held at the ends). **/
class ProgressBar extends Sprite {
	var raw:Float = 0;
	var boxWidth:Float;
	var boxHeight:Float;

	public function new(name:String, w:Float, h:Float) {
		super();
		this.name = name;
		boxWidth = w;
		boxHeight = h;
		mouseEnabled = false;
		redraw();
	}

	@:flash.property public var value(get, set):Float;

	function get_value():Float {
		return ControlMath.percent(raw);
	}

	function set_value(v:Float):Float {
		raw = v;
		redraw();
		return get_value();
	}

	public function setSize(w:Float, h:Float) {
		boxWidth = w;
		boxHeight = h;
		redraw();
	}

	function redraw() {
		var g = graphics;
		g.clear();
		g.beginFill(Palette.TRACK, 1);
		g.drawRect(0, 0, boxWidth, boxHeight);
		g.endFill();
		var filled = boxWidth * get_value() / 100;
		if (filled > 0) {
			g.beginFill(Palette.ACCENT, 1);
			g.drawRect(0, 0, filled, boxHeight);
			g.endFill();
		}
	}
}
