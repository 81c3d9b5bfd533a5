"""The twin of the display_dispatch case: the event dispatch model's scenarios (the events tests'
testdata/dispatch_model.py, its table and its first random ones) that a script can build as a
tree of Sprites: every node has a script object, and no listener throws (a throwing listener's
flag is the player's, which no script sees)."""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "events", "testdata"))
import dispatch_model  # noqa: E402

RANDOM = 120
rng = random.Random(117)
scenarios = dispatch_model.table_scenarios() + [dispatch_model.random_scenario(i, rng) for i in range(RANDOM)]
for s in scenarios:
    if all(script for _, _, script in s.nodes) and not any("throw" in actions for actions in s.fns.values()):
        print("\n".join(s.text()))
