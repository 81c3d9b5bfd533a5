import flash.display.Sprite;
import vistrel.ui.Palette;
import vistrel.ui.Pen;
import vistrel.ui.Root;
import vistrel.ui.Screen;
import vistrel.ui.Text;
import vistrel.ui.controls.PushButton;
import vistrel.ui.logic.Layout;

/**
	about.swf: "Vistrel", the version the build passes (-D vistrel_version) and a Close button,
	which calls "Close". The viewer shows the movie's background colour over the scene; a backdrop
	of that colour over the whole window also takes the clicks, so that none turns the hidden
	camera.
**/
class AboutMovie implements Screen {
	static var VERSION:String = haxe.macro.Compiler.getDefine("vistrel_version");

	var backdrop:Sprite;
	var box:Sprite;
	var close:PushButton;

	static function main() {
		Root.start(new AboutMovie());
	}

	function new() {
		backdrop = new Sprite();
		backdrop.name = "Backdrop";
		box = new Sprite();
		box.name = "AboutBox";
		var g = box.graphics;
		g.lineStyle(1, Palette.BORDER, 1);
		g.beginFill(Palette.PANEL, 1);
		g.drawRoundRect(0.5, 0.5, 379, 239, 12, 12);
		g.endFill();
		Pen.off(g);
		line("Vistrel", 28, 28);
		line("Version " + (VERSION != null ? VERSION : "unknown"), 13, 82);
		line("A viewer for 3D scene files", 13, 106);
		close = new PushButton("CloseBtn", "Close", 110, 32, null, "Close", 14);
		var root = flash.Lib.current;
		root.addChild(backdrop);
		root.addChild(box);
		root.addChild(close);
	}

	function line(text:String, size:Float, y:Float) {
		var f = Text.field(null, size, "center");
		f.text = text;
		f.x = 190 - f.width / 2;
		f.y = y;
		box.addChild(f);
	}

	public function layout(width:Float, height:Float, scale:Float) {
		var g = backdrop.graphics;
		g.clear();
		g.beginFill(Palette.BACKDROP, 1);
		g.drawRect(0, 0, width, height);
		g.endFill();
		var sa = Layout.aboutScale(width, height, scale);
		var boxes = Layout.about(width, height, scale);
		box.scaleX = box.scaleY = sa;
		box.x = boxes[0].x;
		box.y = boxes[0].y;
		close.scaleX = close.scaleY = sa;
		close.x = boxes[1].x;
		close.y = boxes[1].y;
	}

	public function show() {
		backdrop.visible = box.visible = close.visible = true;
	}

	public function hide() {
		backdrop.visible = box.visible = close.visible = false;
	}

	public function toggle() {
		if (box.visible)
			hide();
		else
			show();
	}
}
