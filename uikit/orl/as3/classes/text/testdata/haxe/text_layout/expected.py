"""The twin of the text_layout case: text_oracle.py's lines."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from text_oracle import model_lines  # noqa: E402

for line in model_lines():
    print(line)
