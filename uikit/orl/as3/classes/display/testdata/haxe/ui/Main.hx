// A screen shaped like the viewer's: a Play button drawn with Graphics (redrawn on rollOver,
// rollOut, mouseDown and mouseUp), labelled by a TextField in embedded DejaVu Sans, and Panel, a
// labelled clip from assets.py. The host's "root.Initialize" shows the button; a click on it
// calls the host's "OnPlayBtnPress" with 1. Played alone (the twin run) nothing initializes it;
// the milestone test plays it with a host, moves the panel to a label and clicks, and reads the
// frames back. expected.txt is written by hand.
import flash.display.MovieClip;
import flash.display.Sprite;
import flash.events.MouseEvent;
import flash.external.ExternalInterface;
import flash.text.Font;
import flash.text.TextField;
import flash.text.TextFormat;

@:font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "A-Za-z")
class LabelFont extends Font {}

@:bind class Panel extends MovieClip {}

class Main {
  public static inline var IDLE = 0x3366CC;
  public static inline var OVER = 0x44AA44;
  public static inline var DOWN = 0xCC3333;

  static var button:Sprite;

  static function paint(color:Int) {
    var g = button.graphics;
    g.clear();
    g.beginFill(color);
    g.drawRect(0, 0, 120, 40);
    g.endFill();
  }

  static function main() {
    var root = flash.Lib.current;
    var panel = new Panel();
    panel.name = "panel";
    panel.x = 200;
    panel.y = 20;
    panel.stop();
    root.addChild(panel);

    button = new Sprite();
    button.name = "play";
    button.x = 40;
    button.y = 100;
    button.buttonMode = true;
    button.mouseChildren = false;
    button.visible = false;
    paint(IDLE);
    Font.registerFont(LabelFont);
    var label = new TextField();
    label.embedFonts = true;
    label.selectable = false;
    label.defaultTextFormat = new TextFormat(new LabelFont().fontName, 18, 0xFFFFFF);
    label.text = "Play";
    label.x = 40;
    label.y = 8;
    label.width = 70;
    label.height = 28;
    button.addChild(label);
    root.addChild(button);

    button.addEventListener(MouseEvent.ROLL_OVER, function(_) paint(OVER));
    button.addEventListener(MouseEvent.ROLL_OUT, function(_) paint(IDLE));
    button.addEventListener(MouseEvent.MOUSE_DOWN, function(_) paint(DOWN));
    button.addEventListener(MouseEvent.MOUSE_UP, function(_) paint(OVER));
    button.addEventListener(MouseEvent.CLICK, function(_) {
      flash.Lib.trace("click");
      ExternalInterface.call("OnPlayBtnPress", 1);
    });
    ExternalInterface.addCallback("root.Initialize", function(mode:Int) {
      flash.Lib.trace("initialize " + mode);
      button.visible = true;
    });
    flash.Lib.trace(new LabelFont().fontName + " " + (label.textWidth > 20) + " " + label.numLines);
    flash.Lib.trace(panel.totalFrames + " " + panel.currentLabel + " " + panel.currentLabels.length);
    flash.Lib.trace(button.width + " " + button.height + " " + button.visible);
  }
}
