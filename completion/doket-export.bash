# bash completion for doket-export: its options, the values of --format,
# today for the dates, the weekdays of --week-start, local, floating and the
# zones of the zone folder for --time-zone, and file names for FILE and
# --output.
#
# The options, which of them take a value, and the --format values are read
# from `doket-export --help` of the program being completed, so they are
# always those it has. Needs nothing beyond bash and awk.

# Prints the options of doket-export's help, read from its lines
#   "  --format=FORMAT  ics: the whole file as a calendar (the default);"
#   "                   text: an agenda, each day as doket lists it"
#   "  -h, --help, --version  show this help, or the version, and exit"
# as "NAME TAKES_VALUE VALUES...", one line per name: "--format 1 ics text",
# "-h 0", "--help 0". An option's values are the words its description
# lines start with, followed by a colon.
_doket_export_options() {
  "$1" --help 2>/dev/null | awk '
    function value_of(text) {
      return match(text, /^[a-z0-9][a-z0-9-]*:/) ? substr(text, 1, RLENGTH - 1) : ""
    }
    /^  -/ {
      split(substr($0, 3), parts, /  +/)
      current = ""
      count = split(parts[1], names, /, */)
      for (i = 1; i <= count; i++) {
        name = names[i]
        takes = sub(/=.*/, "", name) ? 1 : 0
        order[++options] = name
        taking[name] = takes
        current = current " " name
      }
      value = value_of(parts[2])
      if (value != "") add(value)
      next
    }
    /^   +[^ ]/ && current != "" {
      text = $0
      sub(/^ +/, "", text)
      value = value_of(text)
      if (value != "") add(value)
      next
    }
    { current = "" }
    function add(value,   list, n, j) {
      n = split(current, list, " ")
      for (j = 1; j <= n; j++) values[list[j]] = values[list[j]] " " value
    }
    END { for (i = 1; i <= options; i++) print order[i], taking[order[i]] values[order[i]] }'
}

# The zones of the folder doket-export reads them from (TZDIR, else
# /usr/share/zoneinfo) that start with $1, after local and floating: each
# zone file's path under it, without the folder's own tables and its posix/
# and right/ copies.
_doket_export_zones() {
  local folder=${TZDIR:-/usr/share/zoneinfo}
  mapfile -t COMPREPLY < <(
    {
      printf '%s\n' local floating
      [[ -d $folder ]] && (cd "$folder" && find . -type f ! -name '*.*' ! -path './posix/*' \
        ! -path './right/*' ! -name posixrules ! -name Factory 2>/dev/null | sed 's|^\./||')
    } | awk -v typed="$1" 'index($0, typed) == 1' | sort -u
  )
  return 0
}

# File names that start with $1, shown and quoted as file names.
_doket_export_files() {
  mapfile -t COMPREPLY < <(compgen -f -- "$1")
  compopt -o filenames 2>/dev/null
  return 0
}

_doket_export() {
  local line=${COMP_LINE:0:COMP_POINT}
  # The word being completed and the one before it, split at blanks only:
  # "--format=t" stays one word whatever COMP_WORDBREAKS holds.
  local cur=${line##*[[:blank:]]}
  local before=${line%"$cur"}
  before=${before%"${before##*[![:blank:]]}"}
  local prev=${before##*[[:blank:]]}
  local program=${COMP_WORDS[0]}
  # A command typed as ~/bin/doket-export: bash expands the tilde only on running it.
  # shellcheck disable=SC2088
  [[ $program == "~/"* ]] && program=$HOME/${program#"~/"}

  local options option value takes values
  options=$(_doket_export_options "$program")

  # The option whose value is being completed, and the value typed so far.
  option=""
  if [[ $cur == --*=* ]]; then
    option=${cur%%=*}
    value=${cur#*=}
  elif [[ $prev == -* && $prev != *=* ]]; then
    takes=$(awk -v name="$prev" '$1 == name { print $2 }' <<<"$options")
    if [[ $takes == 1 ]]; then
      option=$prev
      value=$cur
    fi
  fi

  COMPREPLY=()
  if [[ -n $option ]]; then
    values=$(awk -v name="$option" '$1 == name { $1 = $2 = ""; print }' <<<"$options")
    case $option in
      --output) _doket_export_files "$value" ;;
      --from | --to) mapfile -t COMPREPLY < <(compgen -W "today" -- "$value") ;;
      --week-start) mapfile -t COMPREPLY < <(compgen -W "monday sunday" -- "$value") ;;
      --time-zone) _doket_export_zones "$value" ;;
      *) [[ -n $values ]] && mapfile -t COMPREPLY < <(compgen -W "$values" -- "$value") ;;
    esac
    # Where "=" breaks words, bash replaces only the text after it.
    if [[ $cur == --*=* && $COMP_WORDBREAKS != *=* ]]; then
      COMPREPLY=("${COMPREPLY[@]/#/$option=}")
    fi
    return 0
  fi

  if [[ $cur == -* ]]; then
    # An option that takes a value is offered as "--format=", the cursor
    # left after the "=" for the value.
    local names
    names=$(awk '{ print $1 ($2 == 1 ? "=" : "") }' <<<"$options")
    mapfile -t COMPREPLY < <(compgen -W "$names" -- "$cur")
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
    return 0
  fi
  _doket_export_files "$cur"
}

complete -F _doket_export doket-export
