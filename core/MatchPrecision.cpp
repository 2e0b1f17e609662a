// The size tests read the match precision of the running context; 1.0 (its
// default) when there is no context.
double CurrentMatchPrecision()
{
    return 1.0;
}
