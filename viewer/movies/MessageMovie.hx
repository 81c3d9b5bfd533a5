import flash.display.DisplayObject;
import flash.text.TextField;
import vistrel.ui.Fader;
import vistrel.ui.Root;
import vistrel.ui.Screen;
import vistrel.ui.Text;
import vistrel.ui.logic.Layout;

/**
	message.swf: the statistics (three lines the viewer writes every frame) under the camera list,
	and a message line above the HUD's bottom row. It takes no input; it fades in and out with the
	HUD.
**/
class MessageMovie implements Screen {
	var statistics:TextField;
	var message:TextField;
	var fader:Fader;

	static function main() {
		Root.start(new MessageMovie());
	}

	function new() {
		statistics = Text.field("StatisticsLabel", 12);
		statistics.multiline = true;
		message = Text.field("MessageLabel", 13, "center");
		var root = flash.Lib.current;
		root.mouseChildren = false;
		root.addChild(statistics);
		root.addChild(message);
		var pieces:Array<DisplayObject> = [statistics, message];
		fader = new Fader(pieces);
	}

	public function layout(width:Float, height:Float, scale:Float) {
		var se = Layout.hudScale(width, height, scale);
		var boxes = Layout.message(width, height, scale);
		statistics.scaleX = statistics.scaleY = se;
		statistics.x = boxes[0].x;
		statistics.y = boxes[0].y;
		message.scaleX = message.scaleY = se;
		// A centred field keeps its middle: put its middle on the anchor.
		message.x = boxes[1].x - message.width / 2;
		message.y = boxes[1].y;
	}

	public function show() {
		fader.show();
	}

	public function hide() {
		fader.hide();
	}

	public function toggle() {
		fader.toggle();
	}
}
