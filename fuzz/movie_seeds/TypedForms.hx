// A movie whose scripts take the translator's typed forms: super calls of methods and getters
// through a chain of classes, calls of natives with fewer arguments than they take, objects of
// known classes made by new, class names read inside class methods, and sprites under the mouse
// with listeners, so that the input's mouse path and frames run them.
import flash.display.Sprite;
import flash.events.Event;
import flash.events.MouseEvent;

class Shape extends Sprite {
  public var size:Int;

  public function new(size:Int) {
    super();
    this.size = size;
    graphics.beginFill(0x336699);
    graphics.drawRect(0, 0, size, size);
    graphics.endFill();
  }

  public function area():Float {
    return size * size;
  }

  public function get_label():String {
    return "shape" + size;
  }

  public function grow(by:Int):Void {
    size += by;
  }
}

class Square extends Shape {
  public function new(size:Int) {
    super(size * 2);
    buttonMode = true;
    addEventListener(MouseEvent.CLICK, onClick);
    addEventListener(MouseEvent.ROLL_OVER, onClick);
  }

  override public function area():Float {
    return super.area() + 1;
  }

  override public function get_label():String {
    return "square(" + super.get_label() + ")";
  }

  override public function grow(by:Int):Void {
    super.grow(by * 2);
    super.area();
  }

  function onClick(e:MouseEvent) {
    grow(1);
    var made = new Shape(size);
    var kind = Std.isOfType(made, Square) ? "square" : Type.getClassName(Shape);
    flash.Lib.trace(kind + " " + area() + " " + get_label() + " " + made.area());
  }
}

class Corner extends Square {
  override public function area():Float {
    return super.area() * 10;
  }
}

// Array seen by a caller that names fewer arguments than its methods take.
@:native("Array") extern class LooseArray {
  function indexOf():Int;
  function lastIndexOf(x:Int):Int;
}

class TypedForms extends Sprite {
  static var frames = 0;

  static function main() {
    var root = flash.Lib.current;
    var outer = new Square(40);
    var inner = new Corner(10);
    inner.x = 5;
    inner.y = 5;
    outer.addChild(inner);
    root.addChild(outer);
    root.addChild(new Shape(20));
    root.addEventListener(Event.ENTER_FRAME, function(_) {
      frames++;
      var a = [frames, 6, 7];
      var loose:LooseArray = cast a;
      var found = try loose.indexOf() catch (e:Dynamic) -1;
      flash.Lib.trace(a.indexOf(6) + " " + a.slice(1).length + " " + found + " " + loose.lastIndexOf(7) + " "
        + inner.area() + " " + outer.get_label());
      if (frames % 3 == 0) root.setChildIndex(outer, root.numChildren - 1);
    });
  }
}
