# The longest input of each fuzz target, for scripts/fuzz.sh and
# fuzz/check-oracles.sh (sourced): a command file must be able to fill the
# CODE and SUBR lists past their limits, a listing must hold the bundled
# example's several times over, or the example's listing and its notes;
# keys and prompt scripts are short.
max_len() {
  case "$1" in
    command_file_fuzzer) echo 16384 ;;
    key_fuzzer) echo 256 ;;
    prompt_fuzzer) echo 4096 ;;
    crasm_fuzzer) echo 32768 ;;
    *) echo 8192 ;;
  esac
}
