import flash.display.DisplayObject;
import flash.display.Sprite;
import flash.text.TextField;
import vistrel.ui.Palette;
import vistrel.ui.Root;
import vistrel.ui.Screen;
import vistrel.ui.Text;
import vistrel.ui.controls.ProgressBar;
import vistrel.ui.logic.Layout;

/**
	loading.swf: shown alone while a scene loads, over the whole window: a title, the progress bar
	and its text, and a tip that wraps. It calls nothing back.
**/
class LoadingMovie implements Screen {
	var backdrop:Sprite;
	var title:TextField;
	var progressText:TextField;
	var bar:ProgressBar;
	var tip:TextField;
	var pieces:Array<DisplayObject>;

	static function main() {
		Root.start(new LoadingMovie());
	}

	function new() {
		backdrop = new Sprite();
		backdrop.name = "Backdrop";
		title = Text.field("TitleLabel", 22, "center");
		title.text = "Loading...";
		bar = new ProgressBar("ProgressBar", 400, 12);
		progressText = Text.field("ProgressLabel", 13, "center");
		tip = Text.wrapping("TipLabel", 13, 560, "center");
		pieces = [backdrop, title, bar, progressText, tip];
		var root = flash.Lib.current;
		for (p in pieces)
			root.addChild(p);
	}

	public function layout(width:Float, height:Float, scale:Float) {
		var g = backdrop.graphics;
		g.clear();
		g.beginFill(Palette.BACKDROP, 1);
		g.drawRect(0, 0, width, height);
		g.endFill();
		var sl = Layout.loadingScale(width, height, scale);
		for (b in Layout.loading(width, height, scale)) {
			var o = flash.Lib.current.getChildByName(b.name);
			if (o == null)
				continue;
			o.scaleX = sl;
			o.scaleY = sl;
			if (o == title || o == progressText)
				o.x = b.x + b.w / 2 - o.width / 2;
			else
				o.x = b.x;
			o.y = b.y;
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
