// The small form toolkit that stands in for the Windows one.
