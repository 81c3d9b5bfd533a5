package vistrel.ui.controls;

import flash.events.MouseEvent;
import flash.text.TextField;
import vistrel.ui.Host;
import vistrel.ui.Icons;
import vistrel.ui.Palette;
import vistrel.ui.Text;

/** A button that tells the viewer it was clicked: (callback), no argument. Shows an icon or a caption. **/
class PushButton extends Control {
	var callback:String;
	var icon:String;
	var caption:TextField;

	public function new(name:String, callback:String, w:Float, h:Float, ?icon:String, ?label:String, textSize:Float = 13) {
		super(name, w, h);
		this.callback = callback;
		this.icon = icon;
		buttonMode = true;
		if (label != null) {
			caption = Text.field("Caption", textSize, "center");
			caption.text = label;
			addChild(caption);
		}
		addEventListener(MouseEvent.CLICK, onClick);
		redraw();
	}

	override function redraw() {
		graphics.clear();
		drawFace(faceColor());
		if (icon != null)
			Icons.draw(graphics, icon, (boxWidth - 28) / 2, (boxHeight - 24) / 2, Palette.TEXT, fillAlpha());
		if (caption != null) {
			caption.alpha = fillAlpha();
			caption.x = boxWidth / 2 - caption.width / 2;
			caption.y = (boxHeight - caption.height) / 2;
		}
	}

	function onClick(_:MouseEvent) {
		if (isEnabled)
			Host.notify(callback);
	}
}
