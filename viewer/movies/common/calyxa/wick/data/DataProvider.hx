package calyxa.wick.data;

/**
	The rows of a list, as the viewer builds them: it constructs this class by its full name with
	an Array of labels and hands it to a list's `dataProvider`. An item is shown by its "label"
	field when it has one, else as text.
**/
@:keep
class DataProvider {
	var items:Array<Dynamic>;

	public function new(?value:Dynamic) {
		items = [];
		if (Std.isOfType(value, Array)) {
			var source:Array<Dynamic> = value;
			for (item in source)
				items.push(item);
		}
	}

	@:flash.property public var length(get, never):Int;

	function get_length():Int {
		return items.length;
	}

	public function getItemAt(index:Int):Dynamic {
		return index >= 0 && index < items.length ? items[index] : null;
	}

	public function addItem(item:Dynamic) {
		items.push(item);
	}

	public function removeAll() {
		items = [];
	}

	public function toArray():Array<Dynamic> {
		return items.copy();
	}

	/** The text of row i: its label, the item as text, or "" past either end. **/
	public function labelAt(index:Int):String {
		var item = getItemAt(index);
		if (item == null)
			return "";
		if (Std.isOfType(item, String))
			return item;
		// Only an object with a label of its own is asked for it: reading a missing property of a
		// sealed object (a number, a class instance) would throw.
		if (Reflect.isObject(item) && Reflect.hasField(item, "label"))
			return Std.string(Reflect.field(item, "label"));
		return Std.string(item);
	}
}
