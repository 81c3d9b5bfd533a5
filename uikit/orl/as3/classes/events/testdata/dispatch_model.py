#!/usr/bin/env python3
"""An independent model of ActionScript 3 event dispatch along a display chain, written from the
DOM Level 3 Events dispatch algorithm and the public ActionScript 3 language reference
(flash.events.EventDispatcher, flash.events.Event). It prints scenarios and, for each, the
transcript the dispatcher under test must produce.

The general rules (DOM Level 3 Events, section 3.1, and the ActionScript reference):
- the propagation path is the target's ancestors; capture runs from the outermost ancestor down
  to the target's parent, then the target phase, then bubbling back up (only when the event
  bubbles);
- capture listeners are never called at the target; the target and bubble phases call the
  listeners registered without the capture flag;
- listeners of one object run by descending priority, in registration order within a priority;
  the same function registered twice for one type and phase is one registration (the first
  priority stays); with and without the capture flag it is two;
- each object's listeners run from a copy taken before the first of them runs: a listener removed
  during the dispatch is still called, one added is not (ActionScript reference,
  removeEventListener and addEventListener);
- stopPropagation ends the dispatch after the current object, stopImmediatePropagation after the
  current listener; preventDefault works only on cancelable events, and dispatchEvent returns
  false exactly when the default was prevented.

Two rules are the player's own, not the DOM's nor the reference's; they are marked OWN RULE below:
a listener that throws ends the whole dispatch (the error is reported, the dispatch returns
normally, and the display object whose listener threw is flagged), and an event object that was
dispatched before is dispatched as a copy that keeps its stop and default-prevented flags.

Ancestors without a script object are no part of the path (a display object the scripts cannot
see has no listeners).

Output, one scenario after another:
  scenario NAME
  node NAME PARENT SCRIPT        PARENT '-' for the root; SCRIPT 1 when it has a script object
  fn TAG ACTIONS                 ACTIONS '-' or tokens: stop stopnow prevent throw add:ID remove:ID
  on ID NODE TYPE CAPTURE PRIORITY TAG      registers now
  later ID NODE TYPE CAPTURE PRIORITY TAG   declared for add:/remove: actions
  dispatch NODE TYPE BUBBLES CANCELABLE     a new event dispatched on NODE
  again NODE                                the event object of the last dispatch, again, on NODE
  expect call TAG NODE PHASE                a listener call: the current target and the phase
  expect result true|false                  what dispatchEvent returned
  expect flag NODE                          nodes flagged by this dispatch, in node order
  end

usage: dispatch_model.py [RANDOM_COUNT [SEED]]    (standard library only)
"""
import random
import sys

CAPTURING, AT_TARGET, BUBBLING = 1, 2, 3


class Event:
    def __init__(self, type_, bubbles, cancelable):
        self.type = type_
        self.bubbles = bubbles
        self.cancelable = cancelable
        self.stop = False
        self.stop_now = False
        self.prevented = False
        self.dispatched = False

    def copy(self):
        # OWN RULE: the copy made for a second dispatch keeps the stop and default flags.
        e = Event(self.type, self.bubbles, self.cancelable)
        e.stop, e.stop_now, e.prevented = self.stop, self.stop_now, self.prevented
        return e


class Scenario:
    def __init__(self, name):
        self.name = name
        self.nodes = []          # (name, parent, script)
        self.fns = {}            # tag -> actions
        self.fn_order = []
        self.regs = {}           # id -> (node, type, capture, priority, tag)
        self.ops = []            # ('on', id) | ('dispatch', node, type, bubbles, cancelable) | ('again', node)
        # The model's state: per (node, type, capture) the registrations in call order.
        self.tables = {}
        self.last_event = None

    # ---- building ----
    def node(self, name, parent=None, script=True):
        self.nodes.append((name, parent, script))

    def fn(self, tag, *actions):
        self.fns[tag] = list(actions)
        self.fn_order.append(tag)

    def declare(self, rid, node, type_, capture, priority, tag):
        self.regs[rid] = (node, type_, capture, priority, tag)

    def on(self, rid, node, type_, capture, priority, tag):
        self.declare(rid, node, type_, capture, priority, tag)
        self.ops.append(('on', rid))

    def later(self, rid, node, type_, capture, priority, tag):
        self.declare(rid, node, type_, capture, priority, tag)

    def dispatch(self, node, type_='ping', bubbles=True, cancelable=False):
        self.ops.append(('dispatch', node, type_, bubbles, cancelable))

    def again(self, node):
        self.ops.append(('again', node))

    def has_dispatched(self):
        return any(op[0] == 'dispatch' for op in self.ops)

    # ---- the model ----
    def parent_of(self, name):
        for n, p, _ in self.nodes:
            if n == name:
                return p
        return None

    def has_script(self, name):
        for n, _, s in self.nodes:
            if n == name:
                return s
        return False

    def add(self, rid):
        node, type_, capture, priority, tag = self.regs[rid]
        listeners = self.tables.setdefault((node, type_, capture), [])
        if any(t == tag for _, t in listeners):
            return
        # After every listener of the same or a higher priority.
        at = len(listeners)
        for i, (p, _) in enumerate(listeners):
            if p < priority:
                at = i
                break
        listeners.insert(at, (priority, tag))

    def remove(self, rid):
        node, type_, capture, _, tag = self.regs[rid]
        listeners = self.tables.get((node, type_, capture), [])
        for i, (_, t) in enumerate(listeners):
            if t == tag:
                del listeners[i]
                return

    def path(self, target):
        out = []
        p = self.parent_of(target)
        while p is not None:
            if self.has_script(p):
                out.append(p)
            p = self.parent_of(p)
        return out  # nearest first

    def invoke(self, node, event, capture, phase, lines):
        """Calls the node's listeners; False when one threw."""
        snapshot = list(self.tables.get((node, event.type, capture), []))
        for _, tag in snapshot:
            lines.append('call %s %s %d' % (tag, node, phase))
            for action in self.fns[tag]:
                if action == 'stop':
                    event.stop = True
                elif action == 'stopnow':
                    event.stop_now = True
                elif action == 'prevent':
                    if event.cancelable:
                        event.prevented = True
                elif action == 'throw':
                    # OWN RULE: a throwing listener ends the dispatch.
                    return False
                elif action.startswith('add:'):
                    self.add(action[4:])
                elif action.startswith('remove:'):
                    self.remove(action[7:])
            if event.stop_now:
                break
        return True

    def run_dispatch(self, target, event, lines):
        flagged = set()
        # `again` dispatches the object handed to the last dispatch, not the copy made of it.
        self.last_event = event
        if event.dispatched:
            event = event.copy()
        event.dispatched = True
        path = self.path(target)
        stopped = lambda: event.stop or event.stop_now
        done = False
        for node in reversed(path):
            if not self.invoke(node, event, True, CAPTURING, lines):
                flagged.add(node)
                done = True
                break
            if stopped():
                done = True
                break
        if not done:
            if not self.invoke(target, event, False, AT_TARGET, lines):
                flagged.add(target)
                done = True
            elif stopped() or not event.bubbles:
                done = True
        if not done:
            for node in path:
                if not self.invoke(node, event, False, BUBBLING, lines):
                    flagged.add(node)
                    break
                if stopped():
                    break
        lines.append('result %s' % ('false' if event.prevented else 'true'))
        for n, _, _ in self.nodes:
            if n in flagged:
                lines.append('flag %s' % n)

    def text(self):
        out = ['scenario %s' % self.name]
        for n, p, s in self.nodes:
            out.append('node %s %s %d' % (n, p if p else '-', 1 if s else 0))
        for tag in self.fn_order:
            out.append('fn %s %s' % (tag, ' '.join(self.fns[tag]) if self.fns[tag] else '-'))
        declared_now = {op[1] for op in self.ops if op[0] == 'on'}
        for rid, (node, type_, capture, priority, tag) in self.regs.items():
            if rid not in declared_now:
                out.append('later %s %s %s %d %d %s' % (rid, node, type_, 1 if capture else 0, priority, tag))
        lines = []
        for op in self.ops:
            if op[0] == 'on':
                node, type_, capture, priority, tag = self.regs[op[1]]
                out.append('on %s %s %s %d %d %s' % (op[1], node, type_, 1 if capture else 0, priority, tag))
                self.add(op[1])
            elif op[0] == 'dispatch':
                _, node, type_, bubbles, cancelable = op
                out.append('dispatch %s %s %d %d' % (node, type_, 1 if bubbles else 0, 1 if cancelable else 0))
                step = []
                self.run_dispatch(node, Event(type_, bubbles, cancelable), step)
                out.extend('expect ' + line for line in step)
            else:
                out.append('again %s' % op[1])
                step = []
                self.run_dispatch(op[1], self.last_event, step)
                out.extend('expect ' + line for line in step)
        out.append('end')
        return out


def abc(name):
    s = Scenario(name)
    s.node('A')
    s.node('B', 'A')
    s.node('C', 'B')
    return s


def table_scenarios():
    out = []

    s = abc('priorities')
    s.fn('p0')
    s.fn('p5')
    s.fn('q0')
    s.fn('r0')
    s.on('1', 'C', 'ping', False, 0, 'p0')
    s.on('2', 'C', 'ping', False, 5, 'p5')
    s.on('3', 'C', 'ping', False, 0, 'q0')
    s.dispatch('C')
    s.on('4', 'C', 'ping', False, 0, 'r0')
    s.dispatch('C')
    out.append(s)

    s = abc('duplicates')
    s.fn('f')
    s.fn('g')
    s.on('1', 'C', 'ping', False, 0, 'f')
    s.on('2', 'C', 'ping', False, 5, 'f')
    s.on('3', 'C', 'ping', False, 1, 'g')
    s.on('4', 'B', 'ping', True, 0, 'g')
    s.on('5', 'B', 'ping', False, 0, 'g')
    s.dispatch('C')
    out.append(s)

    s = abc('stops')
    s.fn('stopper', 'stop')
    s.fn('second')
    s.fn('atC')
    s.on('1', 'B', 'ping', True, 0, 'stopper')
    s.on('2', 'B', 'ping', True, 0, 'second')
    s.on('3', 'C', 'ping', False, 0, 'atC')
    s.dispatch('C')
    out.append(s)

    s = abc('stopsImmediately')
    s.fn('stopper', 'stopnow')
    s.fn('second')
    s.fn('atC')
    s.on('1', 'B', 'ping', True, 0, 'stopper')
    s.on('2', 'B', 'ping', True, 0, 'second')
    s.on('3', 'C', 'ping', False, 0, 'atC')
    s.dispatch('C')
    out.append(s)

    s = abc('noBubbles')
    for tag in ('capA', 'capB', 'capC', 'atC', 'bubB', 'bubA'):
        s.fn(tag)
    s.on('1', 'A', 'ping', True, 0, 'capA')
    s.on('2', 'B', 'ping', True, 0, 'capB')
    s.on('3', 'C', 'ping', True, 0, 'capC')
    s.on('4', 'C', 'ping', False, 0, 'atC')
    s.on('5', 'B', 'ping', False, 0, 'bubB')
    s.on('6', 'A', 'ping', False, 0, 'bubA')
    s.dispatch('C', bubbles=False)
    s.dispatch('C', bubbles=True)
    out.append(s)

    s = abc('changesDuringDispatch')
    s.fn('first', 'remove:2', 'add:3')
    s.fn('second')
    s.fn('third')
    s.on('1', 'C', 'ping', False, 0, 'first')
    s.on('2', 'C', 'ping', False, 0, 'second')
    s.later('3', 'C', 'ping', False, 0, 'third')
    s.dispatch('C')
    s.dispatch('C')
    out.append(s)

    s = abc('throwingCapture')
    s.fn('thrower', 'throw')
    s.fn('afterOnB')
    s.fn('atC')
    s.on('1', 'B', 'ping', True, 0, 'thrower')
    s.on('2', 'B', 'ping', True, 0, 'afterOnB')
    s.on('3', 'C', 'ping', False, 0, 'atC')
    s.dispatch('C', cancelable=True)
    out.append(s)

    s = abc('stoppedAgain')
    s.fn('stopper', 'stop')
    s.fn('capA')
    s.fn('capA2')
    s.fn('atC')
    s.on('1', 'C', 'ping', False, 0, 'stopper')
    s.on('2', 'A', 'ping', True, 0, 'capA')
    s.on('3', 'A', 'ping', True, 0, 'capA2')
    s.on('4', 'C', 'ping', False, 0, 'atC')
    s.dispatch('C')
    s.again('C')
    out.append(s)

    s = abc('stoppedImmediatelyAgain')
    s.fn('stopper', 'stopnow', 'prevent')
    s.fn('capA')
    s.fn('capA2')
    s.on('1', 'C', 'ping', False, 0, 'stopper')
    s.on('2', 'A', 'ping', True, 0, 'capA')
    s.on('3', 'A', 'ping', True, 0, 'capA2')
    s.dispatch('C', cancelable=True)
    s.again('C')
    out.append(s)

    # An ancestor without a script object is skipped; its siblings' listeners never run.
    s = Scenario('bareAncestor')
    s.node('A')
    s.node('B', 'A', script=False)
    s.node('C', 'B')
    s.node('D', 'A')
    s.fn('capA')
    s.fn('bubA')
    s.fn('atD')
    s.on('1', 'A', 'ping', True, 0, 'capA')
    s.on('2', 'A', 'ping', False, 0, 'bubA')
    s.on('3', 'D', 'ping', False, 0, 'atD')
    s.dispatch('C')
    out.append(s)
    return out


def random_scenario(index, rng):
    s = Scenario('random%d' % index)
    count = rng.randint(1, 6)
    names = []
    for i in range(count):
        name = 'N%d' % i
        parent = rng.choice(names) if names else None
        # The deeper the tree, the likelier a chain: prefer the last node as parent.
        if names and rng.random() < 0.6:
            parent = names[-1]
        script = True if not names else rng.random() < 0.85
        s.node(name, parent, script)
        names.append(name)
    scripted = [n for n, _, sc in s.nodes if sc]
    types = ['ping', 'ping', 'ping', 'pong']
    fn_count = rng.randint(1, 6)
    tags = ['f%d' % i for i in range(fn_count)]
    reg_count = rng.randint(0, 10)
    regs = []
    for i in range(reg_count + 3):
        rid = 'r%d' % i
        regs.append(rid)
    for tag in tags:
        actions = []
        roll = rng.random()
        if roll < 0.10:
            actions.append('stop')
        elif roll < 0.18:
            actions.append('stopnow')
        elif roll < 0.22:
            actions.append('throw')
        if rng.random() < 0.15:
            actions.append('prevent')
        if rng.random() < 0.12:
            actions.append('remove:' + rng.choice(regs))
        if rng.random() < 0.12:
            actions.append('add:' + rng.choice(regs))
        s.fn(tag, *actions)
    for i, rid in enumerate(regs):
        node = rng.choice(scripted)
        type_ = rng.choice(types)
        capture = rng.random() < 0.4
        priority = rng.choice([-2, 0, 0, 0, 3, 5])
        tag = rng.choice(tags)
        if i < reg_count:
            s.on(rid, node, type_, capture, priority, tag)
        else:
            s.later(rid, node, type_, capture, priority, tag)
    for _ in range(rng.randint(1, 3)):
        target = rng.choice(scripted)
        if s.has_dispatched() and rng.random() < 0.25:
            s.again(target)
        else:
            s.dispatch(target, 'ping', rng.random() < 0.7, rng.random() < 0.5)
    return s


def main(argv):
    count = int(argv[1]) if len(argv) > 1 else 300
    seed = int(argv[2]) if len(argv) > 2 else 117
    rng = random.Random(seed)
    scenarios = table_scenarios()
    scenarios += [random_scenario(i, rng) for i in range(count)]
    for s in scenarios:
        print('\n'.join(s.text()))


if __name__ == '__main__':
    main(sys.argv)
