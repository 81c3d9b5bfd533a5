#!/usr/bin/env python3
"""The bitmap case's twin: bitmap_oracle.py's numpy model of the same operations."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import bitmap_oracle  # noqa: E402

print("\n".join(bitmap_oracle.lines()))
