// The program of a layer's link check: it does nothing; what matters is
// that the layer's objects, linked whole, find every symbol they use in the
// layers they declare.
int main() {
    return 0;
}
