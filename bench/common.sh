# The start the process benchmarks share, sourced by each after `set -eu` and
# its default `rounds`: takes `-r rounds` and the build folder (`build`,
# build/ of the checkout by default) from the script's own command line, and
# sets `here`, the checkout.
here=$(cd "$(dirname "$0")/.." && pwd)
while getopts r: option; do
    case $option in
        r) rounds=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
build=$(realpath "${1:-$here/build}")

# bench_prepare NAME PROGRAM...: each program there, and cc; then `work`, a
# folder of its own under /tmp named for the benchmark (gone at the end),
# with the interleaved timer built in it.
bench_prepare() {
    bench_name=$1
    shift
    for program in "$@"; do
        [ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
    done
    command -v cc >/dev/null 2>&1 || { echo "missing: cc" >&2; exit 1; }
    work=$(mktemp -d "/tmp/$bench_name-XXXXXX")
    trap 'rm -rf "$work"' EXIT
    cc -O2 -o "$work/proctime" "$here/bench/proctime.c"
}
