# The Windows test programs (filled in as the units are ported).
