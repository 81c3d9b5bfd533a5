import flash.display.DisplayObject;
import flash.display.Sprite;
import vistrel.ui.Root;
import vistrel.ui.Screen;
import vistrel.ui.controls.PushButton;
import vistrel.ui.logic.Layout;

/**
	menu.swf: the application menu over the dimmed scene, a column of six buttons: web site, sample
	scenes, privacy statement, about, help forum and back.
**/
class MenuMovie implements Screen {
	var backdrop:Sprite;
	var buttons:Array<PushButton> = [];
	var pieces:Array<DisplayObject> = [];

	static function main() {
		Root.start(new MenuMovie());
	}

	function new() {
		var root = flash.Lib.current;
		backdrop = new Sprite();
		backdrop.name = "Backdrop";
		root.addChild(backdrop);
		pieces.push(backdrop);
		for (spec in Layout.MENU_BUTTONS) {
			var b = new PushButton(spec[0], spec[2], 220, 34, null, spec[1], 14);
			root.addChild(b);
			buttons.push(b);
			pieces.push(b);
		}
	}

	public function layout(width:Float, height:Float, scale:Float) {
		var g = backdrop.graphics;
		g.clear();
		g.beginFill(0x000000, vistrel.ui.Palette.DIM_ALPHA);
		g.drawRect(0, 0, width, height);
		g.endFill();
		var sm = Layout.menuScale(width, height, scale);
		var boxes = Layout.menu(width, height, scale);
		for (i in 0...buttons.length) {
			var b = buttons[i];
			b.scaleX = sm;
			b.scaleY = sm;
			b.x = boxes[i].x;
			b.y = boxes[i].y;
		}
	}

	public function show() {
		for (p in pieces)
			p.visible = true;
	}

	public function hide() {
		for (p in pieces)
			p.visible = false;
	}

	public function toggle() {
		if (backdrop.visible)
			hide();
		else
			show();
	}
}
