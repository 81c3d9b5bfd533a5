#!/usr/bin/env python3
"""The regexp case's twin: the RegExp model's own output (../../regexp_model.py), whose case lines
the movie reads back as its inputs."""
import os
import runpy

runpy.run_path(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'regexp_model.py'),
               run_name='__main__')
