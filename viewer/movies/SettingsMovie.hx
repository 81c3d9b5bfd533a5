import flash.display.DisplayObject;
import flash.display.Sprite;
import vistrel.ui.Palette;
import vistrel.ui.Pen;
import vistrel.ui.Root;
import vistrel.ui.Screen;
import vistrel.ui.Text;
import vistrel.ui.controls.DropList;
import vistrel.ui.controls.Slider;
import vistrel.ui.controls.Toggle;
import vistrel.ui.logic.Layout;

/**
	settings.swf: the settings panel beside the HUD, "root.SettingsPanel" with its eighteen controls
	in one column: check boxes, lists, the tessellation factor's slider and its value label. The
	panel is all the movie draws; it lays itself out between the HUD's two rows.
**/
class SettingsMovie implements Screen {
	var panel:Sprite;
	var lists:Array<DropList> = [];
	var sliders:Array<Slider> = [];

	static function main() {
		Root.start(new SettingsMovie());
	}

	function new() {
		panel = new Sprite();
		panel.name = "SettingsPanel";
		var g = panel.graphics;
		g.lineStyle(1, Palette.BORDER, 1);
		g.beginFill(Palette.PANEL, 1);
		g.drawRoundRect(0.5, 0.5, Layout.panelWidth() - 1, Layout.panelHeight() - 1, 10, 10);
		g.endFill();
		Pen.off(g);
		var title = Text.field("Title", 15);
		title.text = "Settings";
		title.x = Layout.PANEL_PAD;
		title.y = Layout.PANEL_PAD;
		panel.addChild(title);
		for (row in 0...Layout.SETTINGS_ROWS.length) {
			var spec = Layout.SETTINGS_ROWS[row];
			var name = spec[0];
			var box = Layout.panelControl(row);
			if (spec[2] != "") {
				var t = Layout.panelText(row);
				var text = Text.field(null, 12);
				text.text = spec[2];
				text.x = t.x;
				text.y = t.y;
				panel.addChild(text);
			}
			var control:DisplayObject = switch (spec[1]) {
				case "check":
					new Toggle(name, spec[3], Toggle.CHECK_BOX, box.w, box.h);
				case "list":
					var l = new DropList(name, spec[3], box.w, box.h);
					lists.push(l);
					l;
				case "slider":
					var s = new Slider(name, spec[3], box.w, box.h);
					sliders.push(s);
					s;
				default:
					Text.field(name, 12);
			}
			control.x = box.x;
			control.y = box.y;
			panel.addChild(control);
		}
		flash.Lib.current.addChild(panel);
	}

	public function layout(width:Float, height:Float, scale:Float) {
		var b = Layout.settingsPanel(width, height, scale);
		var sp = Layout.panelScale(width, height, scale);
		panel.x = b.x;
		panel.y = b.y;
		panel.scaleX = sp;
		panel.scaleY = sp;
	}

	function closePopups() {
		for (l in lists)
			l.close();
		for (s in sliders)
			s.endDrag();
	}

	public function show() {
		panel.visible = true;
	}

	public function hide() {
		closePopups();
		panel.visible = false;
	}

	public function toggle() {
		if (panel.visible)
			hide();
		else
			show();
	}
}
