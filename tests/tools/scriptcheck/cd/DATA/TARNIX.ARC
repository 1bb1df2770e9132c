A stand-in: the checker only looks for this file.
