// flash.utils.Timer as a movie meets it, one scene after another so that the lines do not depend
// on the host's frame length: a timer of three ticks that completes, one without a limit stopped
// and started again, a reset inside "timer", and a delay under a millisecond.
import flash.events.TimerEvent;
import flash.utils.Timer;

class Main {
  static function main() {
    try {
      Type.createInstance(Timer, []);
    } catch (e:flash.errors.ArgumentError) {
      trace("no delay", e.errorID);
    }
    var t = new Timer(100, 3);
    trace("A", t.delay, t.repeatCount, t.currentCount, t.running);
    t.addEventListener(TimerEvent.TIMER, function(e:TimerEvent) {
      trace("A timer", t.currentCount, e.type, e.target == t, e.bubbles, e.cancelable);
    });
    t.addEventListener(TimerEvent.TIMER_COMPLETE, function(e:TimerEvent) {
      trace("A complete", t.currentCount, e.type);
      sceneB(t);
    });
    t.start();
    t.start();
    trace("A started", t.running);
  }

  // Stopped at 3 and started again, the count goes on; reset brings it back to 0.
  static function sceneB(a:Timer) {
    var t = new Timer(10);
    t.addEventListener(TimerEvent.TIMER, function(_) {
      trace("B timer", t.currentCount, "A", a.running, a.currentCount);
      if (t.currentCount == 3) {
        t.stop();
        trace("B stopped", t.running, t.currentCount);
        t.start();
      } else if (t.currentCount == 5) {
        t.reset();
        trace("B reset", t.running, t.currentCount);
        sceneC();
      }
    });
    t.start();
  }

  // A listener that resets the timer at its last tick keeps "timerComplete" away.
  static function sceneC() {
    var t = new Timer(10, 1);
    t.addEventListener(TimerEvent.TIMER, function(_) {
      t.reset();
      trace("C timer", t.running, t.currentCount);
      sceneD();
    });
    t.addEventListener(TimerEvent.TIMER_COMPLETE, function(_) trace("C complete"));
    t.start();
  }

  // Half a millisecond fires at every advance; a repeat count below 0 never completes.
  static function sceneD() {
    var t = new Timer(0.5, 3);
    var n = new Timer(0.5, -1);
    n.addEventListener(TimerEvent.TIMER_COMPLETE, function(_) trace("negative complete"));
    n.start();
    t.addEventListener(TimerEvent.TIMER, function(_) trace("D timer", t.currentCount, n.currentCount));
    t.addEventListener(TimerEvent.TIMER_COMPLETE, function(_) {
      n.stop();
      trace("D complete", t.currentCount, t.running, n.running);
      t.start();
      trace("D again", t.running);
      t.delay = 20;
      trace("end", t.delay, t.repeatCount);
    });
    t.start();
  }
}
