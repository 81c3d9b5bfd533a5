package vistrel.ui;

import flash.display.DisplayObject;

/**
	Window positions of display objects that are only moved and scaled (no rotation): the parent
	chain's x, y and scale, which is all the layouts use.
**/
class Geometry {
	/** The window x of a point at local x. **/
	public static function windowX(o:DisplayObject, localX:Float):Float {
		var v = localX;
		while (o != null) {
			v = o.x + v * o.scaleX;
			o = o.parent;
		}
		return v;
	}

	public static function windowY(o:DisplayObject, localY:Float):Float {
		var v = localY;
		while (o != null) {
			v = o.y + v * o.scaleY;
			o = o.parent;
		}
		return v;
	}

	/** How many window pixels one local unit spans, across. **/
	public static function windowScaleX(o:DisplayObject):Float {
		var s = 1.0;
		while (o != null) {
			s *= o.scaleX;
			o = o.parent;
		}
		return s;
	}

	public static function windowScaleY(o:DisplayObject):Float {
		var s = 1.0;
		while (o != null) {
			s *= o.scaleY;
			o = o.parent;
		}
		return s;
	}

	/** The local x of a window x. **/
	public static function localX(o:DisplayObject, windowX:Float):Float {
		var s = windowScaleX(o);
		return s != 0 ? (windowX - Geometry.windowX(o, 0)) / s : 0;
	}

	public static function localY(o:DisplayObject, windowY:Float):Float {
		var s = windowScaleY(o);
		return s != 0 ? (windowY - Geometry.windowY(o, 0)) / s : 0;
	}
}
