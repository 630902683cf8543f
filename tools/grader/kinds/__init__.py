"""The kinds of problem beside the kit's own: Kattis problem packages and CMS tasks."""
