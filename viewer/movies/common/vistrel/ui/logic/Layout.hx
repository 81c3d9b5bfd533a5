package vistrel.ui.logic;

/**
	Where every control of the six movies goes, in window pixels, for a window size and the
	interface scale. The movies place their controls from these boxes, node prints them for
	viewer/movies/README.md, and the checks test that they stay inside the window and apart.

	Each movie lays out a logical window of (width / scale) x (height / scale) units and scales
	its controls by that scale. The scale is the user's (0.25 to 4, 1 when it is not a number),
	lowered where the window is too small for the movie's smallest layout, so that a small window
	gets a smaller interface rather than controls on top of each other.
**/
class Layout {
	public static inline var MARGIN = 8.0;
	public static inline var BAR = 24.0;
	public static inline var ICON = 28.0;
	public static inline var SHADING = 40.0;
	public static inline var GAP = 4.0;
	public static inline var GROUP_GAP = 12.0;
	public static inline var LIST_MIN = 80.0;
	public static inline var LIST_MAX = 180.0;
	public static inline var LABEL_SLOT = 84.0;
	public static inline var HUD_MIN_WIDTH = 560.0;
	public static inline var HUD_MIN_HEIGHT = 300.0;
	/** Height of a row of a list's pop-up. **/
	public static inline var POPUP_ROW = 20.0;
	/** Width of the shading-mode pop-up. **/
	public static inline var SHADING_POPUP = 110.0;

	public static inline var PANEL_PAD = 10.0;
	public static inline var PANEL_TITLE = 26.0;
	public static inline var PANEL_ROW = 26.0;
	public static inline var PANEL_LABEL = 150.0;
	public static inline var PANEL_CONTROL = 130.0;

	/** The HUD's top row, left to right between the two lists. **/
	public static var HUD_TOP_GROUP = ["ShadingModeBtn", "WireframeOverlayCb", "LightsCb", "TessellationCb", "FrameAllBtn"];
	/** The playback group of the bottom row. **/
	public static var HUD_PLAYBACK = ["RewindBtn", "StepBackBtn", "PlayBtn", "StepForwardBtn", "FastForwardBtn", "LoopCb"];

	/** The settings panel's rows: control name, kind ("check", "list", "slider", "label"), the row's text and the callback. **/
	public static var SETTINGS_ROWS:Array<Array<String>> = [
		["ShowGridCb", "check", "Show Grid", "OnShowGridCbPress"],
		["ShowAxisCb", "check", "Show Axis", "OnShowAxisCbPress"],
		["ShowStatisticsCb", "check", "Show Statistics", "OnShowStatisticsCbPress"],
		["DisplayModeList", "list", "Object Display Mode", "OnDisplayModeListChange"],
		["ShadingModeList", "list", "Shading Mode", "OnShadingModeListChange"],
		["WireframeOverlayCb", "check", "Wireframe Overlay", "OnWireframeOverlayCbPress"],
		["LightsCb", "check", "Scene Lights", "OnLightsCbPress"],
		["ShadowsCb", "check", "Shadows", "OnShadowsCbPress"],
		["TessellationCb", "check", "Tessellation", "OnTessellationCbPress"],
		["TessellationModeList", "list", "Tessellation Mode", "OnTessellationModeListChange"],
		["TessellationFactorSlider", "slider", "Tessellation Factor", "OnTessellationFactorSliderChange"],
		["TessellationFactor", "label", "", ""],
		["TimeModeList", "list", "Time Display", "OnTimeModeListChange"],
		["SnapOnFramesCb", "check", "Snap on Frames", "OnSnapOnFramesCbPress"],
		["DeformationsCb", "check", "Deformations", "OnDeformationsCbPress"],
		["InterfaceScaleList", "list", "Interface Scale", "OnInterfaceScaleListChange"],
		["VerticalSyncCb", "check", "Vertical Sync", "OnVerticalSyncCbPress"],
		["CullingCb", "check", "Back-face Culling", "OnCullingCbPress"],
	];

	/** The menu's buttons: name, caption and callback. **/
	public static var MENU_BUTTONS:Array<Array<String>> = [
		["WebsiteBtn", "Website", "OnWebsiteBtnPress"],
		["SamplesBtn", "Sample Scenes", "OnSamplesBtnPress"],
		["PrivacyBtn", "Privacy Statement", "OnPrivacyBtnPress"],
		["AboutBtn", "About", "OnAboutBtnPress"],
		["HelpBtn", "Help Forum", "OnHelpBtnPress"],
		["BackBtn", "Back", "OnBackBtnPress"],
	];

	/** The user's scale: 0.25 to 4, 1 when it is not a number. **/
	public static function userScale(s:Float):Float {
		if (Math.isNaN(s))
			return 1;
		return ControlMath.clamp(s, 0.25, 4);
	}

	/** The user's scale, no larger than lets a logical window of minWidth x minHeight fit. **/
	public static function fitScale(width:Float, height:Float, s:Float, minWidth:Float, minHeight:Float):Float {
		var scale = userScale(s);
		if (width > 0 && width / minWidth < scale)
			scale = width / minWidth;
		if (height > 0 && height / minHeight < scale)
			scale = height / minHeight;
		return scale;
	}

	public static function hudScale(width:Float, height:Float, s:Float):Float {
		return fitScale(width, height, s, HUD_MIN_WIDTH, HUD_MIN_HEIGHT);
	}

	static function scaled(name:String, x:Float, y:Float, w:Float, h:Float, s:Float):Box {
		return new Box(name, x * s, y * s, w * s, h * s);
	}

	public static function hudListWidth(width:Float, height:Float, s:Float):Float {
		var lw = width / hudScale(width, height, s);
		var w = Math.floor((lw - topGroupWidth()) / 2 - MARGIN - GROUP_GAP);
		return ControlMath.clamp(w, LIST_MIN, LIST_MAX);
	}

	static function topGroupWidth():Float {
		return SHADING + (HUD_TOP_GROUP.length - 1) * ICON + (HUD_TOP_GROUP.length - 1) * GAP;
	}

	/** The HUD's controls; labels get the slot their text sits in (left-aligned TimeLabel, right-aligned TimeRemainingLabel). **/
	public static function hud(width:Float, height:Float, s:Float):Array<Box> {
		var se = hudScale(width, height, s);
		var lw = width / se;
		var lh = height / se;
		var boxes = [];
		var listW = hudListWidth(width, height, s);
		boxes.push(scaled("CameraList", MARGIN, MARGIN, listW, BAR, se));
		var x:Float = Math.floor((lw - topGroupWidth()) / 2);
		for (name in HUD_TOP_GROUP) {
			var w = name == "ShadingModeBtn" ? SHADING : ICON;
			boxes.push(scaled(name, x, MARGIN, w, BAR, se));
			x += w + GAP;
		}
		boxes.push(scaled("TakeList", lw - MARGIN - listW, MARGIN, listW, BAR, se));

		var by = lh - MARGIN - BAR;
		boxes.push(scaled("OpenBtn", MARGIN, by, ICON, BAR, se));
		x = MARGIN + ICON + GROUP_GAP;
		for (name in HUD_PLAYBACK) {
			boxes.push(scaled(name, x, by, ICON, BAR, se));
			x += ICON + GAP;
		}
		var timeX = x - GAP + GROUP_GAP;
		boxes.push(scaled("TimeLabel", timeX, by, LABEL_SLOT, BAR, se));
		var sliderX = timeX + LABEL_SLOT + GAP * 2;
		var rightEdge = lw - MARGIN - ICON - GROUP_GAP;
		var remainingX = rightEdge - LABEL_SLOT;
		boxes.push(scaled("TimeSlider", sliderX, by, remainingX - GAP * 2 - sliderX, BAR, se));
		boxes.push(scaled("TimeRemainingLabel", remainingX, by, LABEL_SLOT, BAR, se));
		boxes.push(scaled("SettingsBtn", lw - MARGIN - ICON, by, ICON, BAR, se));
		return boxes;
	}

	/** The band the HUD's rows keep for themselves at the top and at the bottom, in logical units. **/
	public static function hudBand():Float {
		return MARGIN + BAR + MARGIN;
	}

	// ---- settings ----

	public static function panelWidth():Float {
		return PANEL_PAD * 2 + PANEL_LABEL + PANEL_CONTROL;
	}

	public static function panelHeight():Float {
		return PANEL_PAD * 2 + PANEL_TITLE + SETTINGS_ROWS.length * PANEL_ROW;
	}

	/** The panel's own scale: the HUD's, lowered until the panel fits between the HUD's rows. **/
	public static function panelScale(width:Float, height:Float, s:Float):Float {
		var se = hudScale(width, height, s);
		var scale = se;
		var band = hudBand() * se;
		var room = height - 2 * band;
		if (room / panelHeight() < scale)
			scale = room / panelHeight();
		var across = width - 2 * MARGIN * se;
		if (across / panelWidth() < scale)
			scale = across / panelWidth();
		return scale > 0 ? scale : 0.01;
	}

	/** The panel: its right edge on the HUD's right margin, its foot just above the HUD's bottom row. **/
	public static function settingsPanel(width:Float, height:Float, s:Float):Box {
		var se = hudScale(width, height, s);
		var sp = panelScale(width, height, s);
		var w = panelWidth() * sp;
		var h = panelHeight() * sp;
		return new Box("SettingsPanel", width - MARGIN * se - w, height - hudBand() * se - h, w, h);
	}

	/** A row's control inside the panel, in the panel's own units. **/
	public static function panelControl(row:Int):Box {
		var spec = SETTINGS_ROWS[row];
		var y = PANEL_PAD + PANEL_TITLE + row * PANEL_ROW;
		var x = PANEL_PAD + PANEL_LABEL;
		return switch (spec[1]) {
			case "check": new Box(spec[0], x, y + 4, 18, 18);
			case "label": new Box(spec[0], x, y + 4, PANEL_CONTROL, 18);
			default: new Box(spec[0], x, y + 3, PANEL_CONTROL, 20);
		}
	}

	/** A row's text inside the panel, in the panel's own units. **/
	public static function panelText(row:Int):Box {
		return new Box(SETTINGS_ROWS[row][2], PANEL_PAD, PANEL_PAD + PANEL_TITLE + row * PANEL_ROW + 4, PANEL_LABEL - GAP, 18);
	}

	/** The panel and its controls in window pixels. **/
	public static function settings(width:Float, height:Float, s:Float):Array<Box> {
		var panel = settingsPanel(width, height, s);
		var sp = panelScale(width, height, s);
		var boxes = [panel];
		for (row in 0...SETTINGS_ROWS.length) {
			var b = panelControl(row);
			boxes.push(new Box(b.name, panel.x + b.x * sp, panel.y + b.y * sp, b.w * sp, b.h * sp));
		}
		return boxes;
	}

	// ---- message ----

	/** The statistics' top left corner below the camera list, and the message's centre above the bottom row. **/
	public static function message(width:Float, height:Float, s:Float):Array<Box> {
		var se = hudScale(width, height, s);
		var lw = width / se;
		var lh = height / se;
		return [
			scaled("StatisticsLabel", MARGIN, hudBand(), 0, 0, se),
			scaled("MessageLabel", lw / 2, lh - hudBand() - 24, 0, 0, se),
		];
	}

	// ---- loading, menu, about: centred, may cover the window ----

	public static function loadingScale(width:Float, height:Float, s:Float):Float {
		return fitScale(width, height, s, 640, 400);
	}

	/** Title and progress text are centred on their box's middle; the tip wraps inside its box. **/
	public static function loading(width:Float, height:Float, s:Float):Array<Box> {
		var sl = loadingScale(width, height, s);
		var cx = width / sl / 2;
		var cy = height / sl / 2;
		return [
			scaled("TitleLabel", cx - 200, cy - 72, 400, 30, sl),
			scaled("ProgressBar", cx - 200, cy - 6, 400, 12, sl),
			scaled("ProgressLabel", cx - 200, cy + 14, 400, 20, sl),
			scaled("TipLabel", cx - 280, cy + 50, 560, 60, sl),
		];
	}

	public static function menuScale(width:Float, height:Float, s:Float):Float {
		return fitScale(width, height, s, 320, 340);
	}

	public static function menu(width:Float, height:Float, s:Float):Array<Box> {
		var sm = menuScale(width, height, s);
		var cx = width / sm / 2;
		var cy = height / sm / 2;
		var n = MENU_BUTTONS.length;
		var y = cy - (n * 34 + (n - 1) * 10) / 2;
		var boxes = [];
		for (b in MENU_BUTTONS) {
			boxes.push(scaled(b[0], cx - 110, y, 220, 34, sm));
			y += 44;
		}
		return boxes;
	}

	public static function aboutScale(width:Float, height:Float, s:Float):Float {
		return fitScale(width, height, s, 420, 300);
	}

	public static function about(width:Float, height:Float, s:Float):Array<Box> {
		var sa = aboutScale(width, height, s);
		var cx = width / sa / 2;
		var cy = height / sa / 2;
		return [
			scaled("AboutBox", cx - 190, cy - 120, 380, 240, sa),
			scaled("CloseBtn", cx - 55, cy + 60, 110, 32, sa),
		];
	}
}
