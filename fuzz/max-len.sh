# The longest input of each fuzz target, for scripts/fuzz.sh and
# fuzz/check-oracles.sh (sourced): a command file must be able to fill the
# CODE and SUBR lists past their limits; keys and prompt scripts are short.
max_len() {
  case "$1" in
    command_file_fuzzer) echo 16384 ;;
    key_fuzzer) echo 256 ;;
    prompt_fuzzer) echo 4096 ;;
    *) echo 8192 ;;
  esac
}
