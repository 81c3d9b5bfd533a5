package vistrel.ui.controls;

import flash.events.MouseEvent;
import vistrel.ui.Host;
import vistrel.ui.Icons;
import vistrel.ui.Palette;
import vistrel.ui.Pen;

/**
	A control that is on or off: a check box (a box with a tick), an icon toggle (its face lit while
	on) or the play button (play or pause icon). A click flips `selected` and tells the viewer:
	(callback, the new state) for check boxes, (callback) alone for the play button. Host writes
	of `selected` only change the look.
**/
class Toggle extends Control {
	public static inline var CHECK_BOX = 0;
	public static inline var ICON = 1;
	public static inline var PLAY = 2;

	var style:Int;
	var icon:String;
	var callback:String;
	var on:Bool = false;

	public function new(name:String, callback:String, style:Int, w:Float, h:Float, ?icon:String) {
		super(name, w, h);
		this.callback = callback;
		this.style = style;
		this.icon = icon;
		buttonMode = true;
		addEventListener(MouseEvent.CLICK, onClick);
		redraw();
	}

	@:flash.property public var selected(get, set):Bool;

	function get_selected():Bool {
		return on;
	}

	function set_selected(v:Bool):Bool {
		on = v == true;
		redraw();
		return on;
	}

	override function redraw() {
		var g = graphics;
		g.clear();
		var a = fillAlpha();
		switch (style) {
			case CHECK_BOX:
				drawFace(on ? Palette.ACCENT : faceColor());
				if (on) {
					g.lineStyle(2, Palette.TEXT, a);
					g.moveTo(boxWidth * 0.22, boxHeight * 0.52);
					g.lineTo(boxWidth * 0.42, boxHeight * 0.72);
					g.lineTo(boxWidth * 0.78, boxHeight * 0.28);
					Pen.off(g);
				}
			case PLAY:
				drawFace(faceColor());
				Icons.draw(g, on ? "pause" : "play", (boxWidth - 28) / 2, (boxHeight - 24) / 2, Palette.TEXT, a);
			default:
				drawFace(on ? Palette.ACCENT : faceColor());
				Icons.draw(g, icon, (boxWidth - 28) / 2, (boxHeight - 24) / 2, Palette.TEXT, a);
		}
	}

	function onClick(_:MouseEvent) {
		if (!isEnabled)
			return;
		selected = !on;
		if (style == PLAY)
			Host.notify(callback);
		else
			Host.notifyWith(callback, on);
	}
}
