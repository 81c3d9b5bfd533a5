import flash.display.DisplayObject;
import flash.text.TextField;
import vistrel.ui.Fader;
import vistrel.ui.Root;
import vistrel.ui.Screen;
import vistrel.ui.Text;
import vistrel.ui.controls.Control;
import vistrel.ui.controls.DropList;
import vistrel.ui.controls.PushButton;
import vistrel.ui.controls.Slider;
import vistrel.ui.controls.Toggle;
import vistrel.ui.logic.Layout;

/**
	hud.swf: the camera and take lists and the shading, overlay, lights, tessellation and frame
	buttons along the top; open, playback, loop, the time slider with its two labels and settings
	along the bottom. Nothing is drawn between them, so clicks there reach the scene.
**/
class HudMovie implements Screen {
	var controls = new Map<String, DisplayObject>();
	var lists:Array<DropList> = [];
	var sliders:Array<Slider> = [];
	var shading:ShadingModeBtn;
	var timeLabel:TextField;
	var remainingLabel:TextField;
	var fader:Fader;

	static function main() {
		Root.start(new HudMovie());
	}

	function new() {
		var pieces:Array<DisplayObject> = [];
		var cameras = new DropList("CameraList", "OnCameraListChange", Layout.LIST_MAX, Layout.BAR);
		var takes = new DropList("TakeList", "OnTakeListChange", Layout.LIST_MAX, Layout.BAR);
		lists = [cameras, takes];
		shading = new ShadingModeBtn();
		var time = new Slider("TimeSlider", "OnTimeSliderChange", 100, Layout.BAR);
		sliders = [time];
		timeLabel = Text.field("TimeLabel", 12, "left");
		remainingLabel = Text.field("TimeRemainingLabel", 12, "right");
		var all:Array<DisplayObject> = [
			cameras,
			shading,
			icon("WireframeOverlayCb", "OnWireframeOverlayCbPress", "overlay"),
			icon("LightsCb", "OnLightsCbPress", "lights"),
			icon("TessellationCb", "OnTessellationCbPress", "tessellation"),
			button("FrameAllBtn", "OnFrameAllBtnPress", "frameall"),
			takes,
			button("OpenBtn", "OnOpenBtnPress", "open"),
			button("RewindBtn", "OnRewindBtnPress", "rewind"),
			button("StepBackBtn", "OnStepBackBtnPress", "stepback"),
			new Toggle("PlayBtn", "OnPlayBtnPress", Toggle.PLAY, Layout.ICON, Layout.BAR),
			button("StepForwardBtn", "OnStepForwardBtnPress", "stepforward"),
			button("FastForwardBtn", "OnFastForwardBtnPress", "fastforward"),
			icon("LoopCb", "OnLoopCbPress", "loop"),
			timeLabel,
			time,
			remainingLabel,
			button("SettingsBtn", "OnSettingsBtnPress", "settings"),
		];
		var root = flash.Lib.current;
		for (c in all) {
			controls.set(c.name, c);
			root.addChild(c);
			pieces.push(c);
		}
		fader = new Fader(pieces, closePopups);
	}

	static function icon(name:String, callback:String, image:String):Toggle {
		return new Toggle(name, callback, Toggle.ICON, Layout.ICON, Layout.BAR, image);
	}

	static function button(name:String, callback:String, image:String):PushButton {
		return new PushButton(name, callback, Layout.ICON, Layout.BAR, image);
	}

	public function layout(width:Float, height:Float, scale:Float) {
		var se = Layout.hudScale(width, height, scale);
		for (b in Layout.hud(width, height, scale)) {
			var c = controls.get(b.name);
			if (c == null)
				continue;
			c.scaleX = se;
			c.scaleY = se;
			if (c == timeLabel) {
				c.x = b.x;
				c.y = b.y + (b.h - Text.lineHeight(12) * se) / 2;
			} else if (c == remainingLabel) {
				// A right-aligned field keeps its right edge: place it, then it grows leftwards.
				var right = b.x + b.w;
				c.x = right - c.width;
				c.y = b.y + (b.h - Text.lineHeight(12) * se) / 2;
				Text.setAutoSize(remainingLabel, "right");
			} else {
				c.x = b.x;
				c.y = b.y;
				if (Std.isOfType(c, Control))
					(cast c : Control).setSize(b.w / se, b.h / se);
			}
		}
		shading.placeMenu();
	}

	function closePopups() {
		for (l in lists)
			l.close();
		for (s in sliders)
			s.endDrag();
		shading.close();
	}

	public function show() {
		fader.show();
	}

	public function hide() {
		fader.hide();
	}

	public function toggle() {
		if (fader.isShown())
			hide();
		else
			show();
	}
}
