// Test post effect that changes nothing: moves the scene onto the effect path.
void MAIN()
{
    FRAGCOLOR = texture(INPUT, INPUT_UV);
}
