package vistrel.ui;

import flash.external.ExternalInterface;

/**
	Calls into the viewer. Every user action reaches it as one ExternalInterface call that names
	the control's handler; host writes never call back. Without a handler (a movie played on its
	own, or before the viewer installed one) the calls are dropped quietly.
**/
class Host {
	public static function notify(name:String) {
		if (!available())
			return;
		try {
			ExternalInterface.call(name);
		} catch (e:Dynamic) {}
	}

	public static function notifyWith(name:String, value:Dynamic) {
		if (!available())
			return;
		try {
			ExternalInterface.call(name, value);
		} catch (e:Dynamic) {}
	}

	static function available():Bool {
		try {
			return ExternalInterface.available;
		} catch (e:Dynamic) {
			return false;
		}
	}

	/**
		Offers a function to the viewer under a whole path ("root.Resize"). The viewer installs its
		handler only after the first frame ran, so the names are registered whether or not a handler
		is there yet.
	**/
	public static function offer(path:String, f:Dynamic) {
		try {
			ExternalInterface.addCallback(path, f);
		} catch (e:Dynamic) {}
	}
}
