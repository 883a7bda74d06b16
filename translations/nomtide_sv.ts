<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv_SE">
<context>
    <name>CommandLine</name>
    <message>
        <source>the journal of the last run does not say which folder it worked in; to undo it in %1, answer the question on a terminal, without --yes
</source>
        <translation>journalen för senaste körningen säger inte vilken mapp den arbetade i; för att ångra den i %1, svara på frågan i en terminal, utan --yes
</translation>
    </message>
    <message>
        <source>Plan: %1 to rename, %2 unchanged, %3 would fail.</source>
        <translation>Plan: %1 att byta namn på, %2 oförändrade, %3 skulle misslyckas.</translation>
    </message>
    <message>
        <source>Would fail:</source>
        <translation>Skulle misslyckas:</translation>
    </message>
    <message>
        <source>In %1:</source>
        <translation>I %1:</translation>
    </message>
    <message>
        <source>Reading... %1</source>
        <translation>Läser... %1</translation>
    </message>
    <message>
        <source>Rename %1 names? [y/N] </source>
        <translation>Byta namn på %1 namn? [j/N] </translation>
    </message>
    <message>
        <source>the journal could not be written, so the run cannot be undone: %1
</source>
        <translation>journalen kunde inte skrivas, så körningen kan inte ångras: %1
</translation>
    </message>
    <message>
        <source>Run anyway? [y/N] </source>
        <translation>Köra ändå? [j/N] </translation>
    </message>
    <message>
        <source>Undo the last run, in %1: %2 names to give back.
</source>
        <translation>Ångra senaste körningen, i %1: %2 namn att ge tillbaka.
</translation>
    </message>
    <message>
        <source>Undo? [y/N] </source>
        <translation>Ångra? [j/N] </translation>
    </message>
    <message>
        <source>Nothing was changed.</source>
        <translation>Inget ändrades.</translation>
    </message>
    <message>
        <source>the last run, in %1, did not finish; nomtide-cli --undo gives its names back
</source>
        <translation>senaste körningen, i %1, blev inte klar; nomtide-cli --undo ger namnen tillbaka
</translation>
    </message>
    <message>
        <source>unknown option %1 (see --help)</source>
        <translation>okänd växel %1 (se --help)</translation>
    </message>
    <message>
        <source>--undo takes no folder, no case and no --dry-run</source>
        <translation>--undo tar ingen mapp, inget skiftläge och inte --dry-run</translation>
    </message>
    <message>
        <source>choose exactly one of --upper, --lower and --correct</source>
        <translation>välj exakt en av --upper, --lower och --correct</translation>
    </message>
    <message>
        <source>name a folder (see --help)</source>
        <translation>ange en mapp (se --help)</translation>
    </message>
    <message>
        <source>more than one folder: %1</source>
        <translation>mer än en mapp: %1</translation>
    </message>
    <message>
        <source>%1 needs a pattern (see --help)</source>
        <translation>%1 behöver ett mönster (se --help)</translation>
    </message>
    <message>
        <source>%1 needs a pattern that is not empty (see --help)</source>
        <translation>%1 behöver ett mönster som inte är tomt (se --help)</translation>
    </message>
    <message>
        <source>%1 %2 can never match: no entry below the folder is named . or ..</source>
        <translation>%1 %2 kan aldrig matcha: ingen post under mappen heter . eller ..</translation>
    </message>
    <message>
        <source>%1 %2 can never match: give the path below the folder, as %3</source>
        <translation>%1 %2 kan aldrig matcha: ange sökvägen under mappen, som %3</translation>
    </message>
    <message>
        <source>interrupted: the undo stopped after the entry in hand; nomtide-cli --undo takes up the rest</source>
        <translation>avbruten: ångringen stoppade efter den post som var i arbete; nomtide-cli --undo tar upp resten</translation>
    </message>
    <message>
        <source>interrupted: the run stopped after the entry in hand; nomtide-cli --undo gives the names it changed back</source>
        <translation>avbruten: körningen stoppade efter den post som var i arbete; nomtide-cli --undo ger de namn den ändrade tillbaka</translation>
    </message>
    <message>
        <source>upper</source>
        <translation>versaler</translation>
    </message>
    <message>
        <source>lower</source>
        <translation>gemener</translation>
    </message>
    <message>
        <source>correct</source>
        <translation>korrekt</translation>
    </message>
    <message>
        <source>finished</source>
        <translation>klar</translation>
    </message>
    <message>
        <source>undone</source>
        <translation>ångrad</translation>
    </message>
    <message>
        <source>interrupted</source>
        <translation>avbruten</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>stoppad</translation>
    </message>
    <message>
        <source>partly undone</source>
        <translation>delvis ångrad</translation>
    </message>
    <message>
        <source>going</source>
        <translation>pågår</translation>
    </message>
    <message>
        <source>name only</source>
        <translation>bara namnet</translation>
    </message>
    <message>
        <source>extension only</source>
        <translation>bara filändelsen</translation>
    </message>
    <message>
        <source>choose at most one of --name-only and --extension-only</source>
        <translation>välj högst en av --name-only och --extension-only</translation>
    </message>
    <message>
        <source>No runs are kept.</source>
        <translation>Inga körningar finns sparade.</translation>
    </message>
    <message>
        <source>%1 renamed</source>
        <translation>%1 bytta</translation>
    </message>
    <message>
        <source>--history takes no folder, no case, no --dry-run and no --undo</source>
        <translation>--history tar ingen mapp, inget skiftläge, ingen --dry-run och ingen --undo</translation>
    </message>
    <message>
        <source>Usage: nomtide-cli [options] FOLDER
       nomtide-cli --undo [-y]
       nomtide-cli --history
Changes the letter case of the names of files and folders in FOLDER.

      --upper      UPPER CASE
      --lower      lower case
      --correct    a capital at the start of each word, the extension in capitals
                   (exactly one of the three)
      --name-only  change a file&apos;s name and leave its extension (the text after
                   its last dot) as it is
      --extension-only
                   change only the extensions of files (--correct: to capitals);
                   folders are left as they are (without either: the whole name)
  -r, --recursive  include every folder below FOLDER
      --files      rename files
      --folders    rename folders (without --files and --folders: both)
      --hidden     include hidden files and folders (names beginning with &quot;.&quot;)
      --exclude PATTERN
                   leave out the entries whose name matches PATTERN (* any run,
                   ? one character, letter case ignored), or whose path below
                   FOLDER does when PATTERN holds a /; a folder left out is not
                   walked into; PATTERN ending in / matches folders only;
                   may be given more than once; one that can match nothing
                   (empty, with a . or .. part, or the absolute path of an
                   entry in FOLDER) is refused
      --include PATTERN
                   rename only the entries that match PATTERN (as --exclude);
                   every folder is still walked into, but renamed only when it
                   matches; --exclude wins where both match; may be given more
                   than once; one that can match nothing is refused
  -n, --dry-run    print the plan, change nothing
  -y, --yes        do not ask before renaming
  -v, --verbose    print each rename as it is made
      --undo       give every name of the last run its old name back; a
                   journal that does not name its folder's identity is
                   undone only when answered on a terminal
      --history    list the runs kept, newest first: when, case, names
                   renamed, how it ended (finished, stopped, interrupted,
                   undone or partly undone), and folder
      --null       write each rename on standard output (the plan, or each
                   rename as it is made) as the old path and the new path,
                   each ending in NUL, unquoted
      --absolute   name each entry by its whole path, without the folder first
  -h, --help       show this text
  -V, --version    show the version

The plan and the renames go to standard output, everything else to standard
error, as text even with --null. The root folder / is refused. Every run is
written to a journal in $XDG_STATE_HOME/nomtide (~/.local/state/nomtide);
the last ten are kept.

The renames name each entry by its path below the folder they are in, which
comes first: on the line &quot;In FOLDER:&quot;, or with --null as its path ending
in NUL.

Exit status:
  0  nothing failed
  1  some names could not be changed (with --dry-run: would not be)
  2  bad arguments, no such folder, the root folder, no terminal to ask
     without --yes, a journal that could no longer be written during the run
     (which then stopped), or no run to undo
  3  the question was answered no; nothing was changed
  130, 143
     a run or an undo was stopped by Ctrl-C (SIGINT) or SIGTERM after the
     entry in hand, with the sums of what it did; a second signal ends it at
     once
</source>
        <translation>Användning: nomtide-cli [växlar] MAPP
       nomtide-cli --undo [-y]
       nomtide-cli --history
Ändrar skiftläget i namnen på filer och mappar i MAPP.

      --upper      VERSALER
      --lower      gemener
      --correct    versal först i varje ord, filändelsen i versaler
                   (exakt en av de tre)
      --name-only  ändra en fils namn och lämna filändelsen (texten efter sista
                   punkten) som den är
      --extension-only
                   ändra bara filernas filändelser (--correct: till versaler);
                   mappar lämnas som de är (utan någon av dem: hela namnet)
  -r, --recursive  även alla mappar under MAPP
      --files      byt namn på filer
      --folders    byt namn på mappar (utan --files och --folders: båda)
      --hidden     ta med dolda filer och mappar (namn som börjar med &quot;.&quot;)
      --exclude MÖNSTER
                   utelämna posterna vars namn matchar MÖNSTER (* vilken
                   följd som helst, ? ett tecken, skiftläget spelar ingen
                   roll), eller vars sökväg under MAPP gör det när MÖNSTER
                   innehåller /; en utelämnad mapp gås inte in i; MÖNSTER som
                   slutar på / gäller bara mappar; kan anges flera gånger;
                   ett som aldrig kan matcha (tomt, med en del . eller .., eller
                   den absoluta sökvägen till en post i MAPP) vägras
      --include MÖNSTER
                   byt bara namn på posterna som matchar MÖNSTER (som
                   --exclude); varje mapp gås ändå in i, men får nytt namn
                   bara när den matchar; --exclude vinner där båda matchar;
                   kan anges flera gånger; ett som aldrig kan matcha vägras
  -n, --dry-run    skriv planen, ändra ingenting
  -y, --yes        fråga inte före namnbytena
  -v, --verbose    skriv varje namnbyte när det görs
      --undo       ge varje namn från senaste körningen tillbaka sitt gamla namn;
                   en journal som inte anger sin mapps identitet ångras bara
                   när frågan besvaras i en terminal
      --history    lista de sparade körningarna, den senaste först: när,
                   skiftläge, bytta namn, hur den slutade (klar, stoppad,
                   avbruten, ångrad eller delvis ångrad), och mapp
      --null       skriv varje namnbyte på standard ut (planen, eller varje
                   namnbyte när det görs) som den gamla och den nya sökvägen,
                   var och en avslutad med NUL, utan citattecken
      --absolute   ange varje post med hela sin sökväg, utan mappen först
  -h, --help       visa den här texten
  -V, --version    visa versionen

Planen och namnbytena skrivs till standard ut, allt annat till standard fel,
som text även med --null. Rotmappen / vägras. Varje körning skrivs i en
journal i $XDG_STATE_HOME/nomtide (~/.local/state/nomtide); de tio senaste
sparas.

Namnbytena anger varje post med dess sökväg under mappen de görs i, som
kommer först: på raden &quot;I MAPP:&quot;, eller med --null som dess sökväg
avslutad med NUL.

Slutstatus:
  0  inget misslyckades
  1  några namn kunde inte ändras (vid --dry-run: skulle inte kunna ändras)
  2  felaktiga argument, mappen finns inte, rotmappen, ingen terminal att
     fråga på utan --yes, en journal som slutade gå att skriva under körningen
     (som då stoppades) eller ingen körning att ångra
  3  frågan besvarades nej; inget ändrades
  130, 143
     en körning eller en ångring stoppades av Ctrl-C (SIGINT) eller SIGTERM
     efter den post som var i arbete, med summorna av det som gjordes; en
     andra signal avslutar genast
</translation>
    </message>
    <message>
        <source>Renames left half done by an interrupted run, finished first: %1.
</source>
        <translation>Namnbyten som en avbruten körning lämnade halvgjorda, slutförs först: %1.
</translation>
    </message>
</context>
<context>
    <name>ConfirmPlan</name>
    <message>
        <source>Filter</source>
        <translation>Filtrera</translation>
    </message>
    <message>
        <source>Plan</source>
        <translation>Plan</translation>
    </message>
    <message>
        <source>&amp;Tick shown</source>
        <translation>&amp;Markera visade</translation>
    </message>
    <message>
        <source>&amp;Untick shown</source>
        <translation>&amp;Avmarkera visade</translation>
    </message>
    <message>
        <source>%1 found so far, %2 ticked</source>
        <translation>%1 hittade hittills, %2 markerade</translation>
    </message>
    <message>
        <source>%1 shown, %2 ticked</source>
        <translation>%1 visas, %2 markerade</translation>
    </message>
</context>
<context>
    <name>DisplayFailure</name>
    <message>
        <source>nomtide: cannot open the display: none is given (DISPLAY, WAYLAND_DISPLAY); start the program on a desktop or under xvfb-run
</source>
        <translation>nomtide: kan inte öppna skärmen: ingen är angiven (DISPLAY, WAYLAND_DISPLAY); starta programmet på ett skrivbord eller under xvfb-run
</translation>
    </message>
    <message>
        <source>nomtide: cannot open the display (%1); start the program on a desktop or under xvfb-run
</source>
        <translation>nomtide: kan inte öppna skärmen (%1); starta programmet på ett skrivbord eller under xvfb-run
</translation>
    </message>
</context>
<context>
    <name>Failure</name>
    <message>
        <source>a different entry already has that name</source>
        <translation>en annan post har redan det namnet</translation>
    </message>
    <message>
        <source>a different entry, %1, already has that name</source>
        <translation>en annan post, %1, har redan det namnet</translation>
    </message>
    <message>
        <source>no longer there</source>
        <translation>finns inte längre</translation>
    </message>
    <message>
        <source>not a folder, or a link to elsewhere</source>
        <translation>inte en mapp, eller en länk till annat ställe</translation>
    </message>
    <message>
        <source>the folder could not be read</source>
        <translation>mappen kunde inte läsas</translation>
    </message>
    <message>
        <source>the name is not valid UTF-8 text</source>
        <translation>namnet är inte giltig UTF-8-text</translation>
    </message>
    <message>
        <source>the file system answered success but did not change the name</source>
        <translation>filsystemet svarade att det lyckades men ändrade inte namnet</translation>
    </message>
    <message>
        <source>the driver of this file system could lose the contents of a renamed folder</source>
        <translation>filsystemets drivrutin kan förlora innehållet i en mapp som byter namn</translation>
    </message>
    <message>
        <source>the change failed and the entry is left as %1</source>
        <translation>ändringen misslyckades och posten ligger kvar som %1</translation>
    </message>
    <message>
        <source>the file system removed the entry while refusing the change</source>
        <translation>filsystemet tog bort posten när det vägrade ändringen</translation>
    </message>
    <message>
        <source>the new name is longer than the file system allows</source>
        <translation>det nya namnet är längre än filsystemet tillåter</translation>
    </message>
    <message>
        <source>left by a run that did not finish; undo that run first (Undo last run, or nomtide-cli --undo)</source>
        <translation>lämnad av en körning som inte blev klar; ångra den körningen först (Ångra senaste körningen, eller nomtide-cli --undo)</translation>
    </message>
    <message>
        <source>the file system removed the empty folder while refusing the change; it was made again</source>
        <translation>filsystemet tog bort den tomma mappen när det vägrade ändringen; den skapades igen</translation>
    </message>
    <message>
        <source>this FAT driver damages files when names change; mount the drive with the kernel&apos;s vfat driver</source>
        <translation>den här FAT-drivrutinen skadar filer när namn ändras; montera enheten med kärnans vfat-drivrutin</translation>
    </message>
    <message>
        <source>this drive&apos;s driver shows names in a case of its own, so what would change cannot be seen</source>
        <translation>enhetens drivrutin visar namnen med egna versaler och gemener, så det går inte att se vad som skulle ändras</translation>
    </message>
    <message>
        <source>the file system cannot rename without the risk of replacing another entry</source>
        <translation>filsystemet kan inte byta namn utan risk att ersätta en annan post</translation>
    </message>
</context>
<context>
    <name>FolderPicker</name>
    <message>
        <source>Browse</source>
        <translation>Bläddra</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Created by</source>
        <translation>Skapat av</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Arkiv</translation>
    </message>
    <message>
        <source>Include hidden files and folders</source>
        <translation>Ta med dolda filer och mappar</translation>
    </message>
    <message>
        <source>Undo last run</source>
        <translation>Ångra senaste körningen</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Alternativ</translation>
    </message>
    <message>
        <source>Name and extension</source>
        <translation>Namn och filändelse</translation>
    </message>
    <message>
        <source>Name only</source>
        <translation>Bara namnet</translation>
    </message>
    <message>
        <source>Extension only</source>
        <translation>Bara filändelsen</translation>
    </message>
    <message>
        <source>A capital at the start of each word, a file&apos;s extension in capitals</source>
        <translation>Versal först i varje ord, en fils filändelse i versaler</translation>
    </message>
    <message>
        <source>Change the whole name of files and folders</source>
        <translation>Ändra hela namnet på filer och mappar</translation>
    </message>
    <message>
        <source>Change the name and leave a file&apos;s extension as it is</source>
        <translation>Ändra namnet och lämna en fils filändelse som den är</translation>
    </message>
    <message>
        <source>Change only the extensions of files; folders are left as they are</source>
        <translation>Ändra bara filernas filändelser; mappar lämnas som de är</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Avsluta</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hjälp</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Om</translation>
    </message>
    <message>
        <source>Folder:</source>
        <translation>Mapp:</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Bläddra</translation>
    </message>
    <message>
        <source>Recursive</source>
        <translation>Rekursivt</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>Kör</translation>
    </message>
    <message>
        <source>Case:</source>
        <translation>Skiftläge:</translation>
    </message>
    <message>
        <source>Upper</source>
        <translation>Versaler</translation>
    </message>
    <message>
        <source>Lower</source>
        <translation>Gemener</translation>
    </message>
    <message>
        <source>Correct</source>
        <translation>Korrekt</translation>
    </message>
    <message>
        <source>Apply on:</source>
        <translation>Tillämpa på:</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Filer</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Mappar</translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s)</source>
        <translation>
            <numerusform>%Ln fil</numerusform>
            <numerusform>%Ln filer</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln folder(s)</source>
        <translation>
            <numerusform>%Ln mapp</numerusform>
            <numerusform>%Ln mappar</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 och %2</translation>
    </message>
    <message>
        <source>Upper case</source>
        <translation>versaler</translation>
    </message>
    <message>
        <source>Lower case</source>
        <translation>gemener</translation>
    </message>
    <message>
        <source>Correct case</source>
        <translation>korrekt skiftläge</translation>
    </message>
    <message>
        <source>%1 will be renamed in %2 in %3.</source>
        <translation>%1 kommer att byta namn till %2 i %3.</translation>
    </message>
    <message>
        <source>The journal could not be written, so the run cannot be undone. Run anyway?</source>
        <translation>Journalen kunde inte skrivas, så körningen kan inte ångras. Köra ändå?</translation>
    </message>
    <message>
        <source>The last run, in %1, did not finish. Undo it now?</source>
        <translation>Senaste körningen, i %1, blev inte klar. Ångra den nu?</translation>
    </message>
    <message>
        <source>Every name it changed, and every entry it left under a temporary name, gets its old name back.</source>
        <translation>Varje namn den bytte, och varje post den lämnade under ett tillfälligt namn, får tillbaka sitt gamla namn.</translation>
    </message>
    <message>
        <source>Undo the last run, in %1?</source>
        <translation>Ångra senaste körningen, i %1?</translation>
    </message>
    <message>
        <source>%1 names get their old names back.</source>
        <translation>%1 namn får tillbaka sina gamla namn.</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stoppa</translation>
    </message>
    <message numerus="yes">
        <source>First the run finishes %Ln rename(s) that an interrupted run left half done.</source>
        <translation>
            <numerusform>Först slutför körningen %Ln namnbyte som en avbruten körning lämnade halvgjort.</numerusform>
            <numerusform>Först slutför körningen %Ln namnbyten som en avbruten körning lämnade halvgjorda.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MessageBoxes</name>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fel</translation>
    </message>
    <message>
        <source>About...</source>
        <translation>Om...</translation>
    </message>
    <message>
        <source>Continue?</source>
        <translation>Fortsätta?</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bekräfta</translation>
    </message>
    <message>
        <source>Done!</source>
        <translation>Klart!</translation>
    </message>
</context>
<context>
    <name>Plan</name>
    <message>
        <source>refused, another entry takes that name first</source>
        <translation>vägras, en annan post får det namnet först</translation>
    </message>
    <message>
        <source>refused, %1 takes that name first</source>
        <translation>vägras, %1 får det namnet först</translation>
    </message>
    <message>
        <source>refused, that name already exists on disk</source>
        <translation>vägras, namnet finns redan på disken</translation>
    </message>
    <message>
        <source>left as it is</source>
        <translation>lämnas som det är</translation>
    </message>
    <message>
        <source>renamed</source>
        <translation>byter namn</translation>
    </message>
    <message>
        <source>unchanged</source>
        <translation>oförändrat</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Mapp</translation>
    </message>
    <message>
        <source>Name now</source>
        <translation>Namn nu</translation>
    </message>
    <message>
        <source>New name</source>
        <translation>Nytt namn</translation>
    </message>
    <message>
        <source>Outcome</source>
        <translation>Utfall</translation>
    </message>
</context>
<context>
    <name>Session</name>
    <message>
        <source>The journal of the last run does not say which folder it worked in, and %1 is reached through a link; nothing was renamed.</source>
        <translation>Journalen för senaste körningen säger inte vilken mapp den arbetade i, och %1 nås genom en länk; inget bytte namn.</translation>
    </message>
    <message>
        <source>Renamed: %1, unchanged: %2, failed: %3.</source>
        <translation>Bytt namn: %1, oförändrade: %2, misslyckade: %3.</translation>
    </message>
    <message>
        <source>Renamed: %1, unchanged: %2, failed: %3, left to change: %4.</source>
        <translation>Bytt namn: %1, oförändrade: %2, misslyckade: %3, kvar att ändra: %4.</translation>
    </message>
    <message numerus="yes">
        <source>%Ln name(s) renamed</source>
        <translation>
            <numerusform>%Ln namn byttes</numerusform>
            <numerusform>%Ln namn byttes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln left to change</source>
        <translation>
            <numerusform>%Ln återstod att ändra</numerusform>
            <numerusform>%Ln återstod att ändra</numerusform>
        </translation>
    </message>
    <message>
        <source>The run was stopped: %1 and %2.</source>
        <translation>Körningen stoppades: %1 och %2.</translation>
    </message>
    <message numerus="yes">
        <source>%Ln name(s) renamed.</source>
        <translation>
            <numerusform>%Ln namn byttes.</numerusform>
            <numerusform>%Ln namn byttes.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln name(s) needed no change.</source>
        <translation>
            <numerusform>%Ln namn behövde inte ändras.</numerusform>
            <numerusform>%Ln namn behövde inte ändras.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n name(s) could not be changed.</source>
        <translation>
            <numerusform>%n namn kunde inte ändras.</numerusform>
            <numerusform>%n namn kunde inte ändras.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n name(s) could not be given back: the run is partly undone, and the next undo tries them again.</source>
        <translation>
            <numerusform>%n namn kunde inte ges tillbaka: körningen är delvis ångrad, och nästa ångring försöker med det igen.</numerusform>
            <numerusform>%n namn kunde inte ges tillbaka: körningen är delvis ångrad, och nästa ångring försöker med dem igen.</numerusform>
        </translation>
    </message>
    <message>
        <source>Cannot be changed:</source>
        <translation>Kan inte ändras:</translation>
    </message>
    <message>
        <source>Part of the journal could not be read; the names recorded in that part were not given back.</source>
        <translation>En del av journalen kunde inte läsas; namnen som står i den delen fick inte tillbaka sina gamla namn.</translation>
    </message>
    <message>
        <source>The journal could not be written, so the run was stopped: %1</source>
        <translation>Journalen kunde inte skrivas, så körningen stoppades: %1</translation>
    </message>
    <message>
        <source>Nothing will be renamed in %1.</source>
        <translation>Inget kommer att byta namn i %1.</translation>
    </message>
    <message>
        <source>Specify an existing folder: %1</source>
        <translation>Ange en existerande mapp: %1</translation>
    </message>
    <message>
        <source>Specify an existing folder.</source>
        <translation>Ange en existerande mapp.</translation>
    </message>
    <message>
        <source>refusing to work on the root folder %1; name a folder below it</source>
        <translation>vägrar att arbeta i rotmappen %1; ange en mapp under den</translation>
    </message>
    <message>
        <source>The root folder / cannot be chosen. Choose a folder below it.</source>
        <translation>Rotmappen / kan inte väljas. Välj en mapp under den.</translation>
    </message>
    <message>
        <source>no terminal to ask for confirmation; pass --yes to rename without asking</source>
        <translation>ingen terminal att fråga på; ange --yes för att byta namn utan att fråga</translation>
    </message>
    <message>
        <source>no run to undo</source>
        <translation>ingen körning att ångra</translation>
    </message>
    <message>
        <source>There is no run to undo.</source>
        <translation>Det finns ingen körning att ångra.</translation>
    </message>
    <message>
        <source>The last run, in %1, has already been undone.</source>
        <translation>Senaste körningen, i %1, är redan ångrad.</translation>
    </message>
    <message>
        <source>The last run, in %1, is still going.</source>
        <translation>Senaste körningen, i %1, pågår ännu.</translation>
    </message>
    <message>
        <source>%1 is no longer the folder the last run worked in; nothing was renamed.</source>
        <translation>%1 är inte längre den mapp som senaste körningen arbetade i; inget bytte namn.</translation>
    </message>
    <message>
        <source>The journal of the last run, in %1, holds a record that could lead outside that folder; nothing was renamed.</source>
        <translation>Journalen för senaste körningen, i %1, har en post som kan leda utanför den mappen; inget bytte namn.</translation>
    </message>
    <message>
        <source>Reading</source>
        <translation>Läser</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Filer</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Mappar</translation>
    </message>
    <message>
        <source>Undoing</source>
        <translation>Ångrar</translation>
    </message>
    <message>
        <source>The undo takes %1 runs, newest first: older runs that did not finish, or left an entry under a temporary name, come after it.</source>
        <translation>Ångringen tar %1 körningar, den senaste först: äldre körningar som inte blev klara, eller lämnade en post under ett tillfälligt namn, kommer efter den.</translation>
    </message>
    <message numerus="yes">
        <source>%Ln name(s) cannot be changed.</source>
        <translation>
            <numerusform>%Ln namn kan inte ändras.</numerusform>
            <numerusform>%Ln namn kan inte ändras.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>WindowArguments</name>
    <message>
        <source>Usage: nomtide [FOLDER] [/SWEDISH | /ENGLISH] [/LINES]
Changes the letter case of the names of files and folders below a folder.

  FOLDER     open the window with this folder in the Folder field
  /SWEDISH   Swedish interface
  /ENGLISH   English interface
  /LINES     bevelled window decoration
  --help     show this text
  --version  show the version

The command line without a window: nomtide-cli --help
</source>
        <translation>Användning: nomtide [MAPP] [/SWEDISH | /ENGLISH] [/LINES]
Ändrar skiftläget i namnen på filer och mappar under en mapp.

  MAPP       öppna fönstret med den här mappen i fältet Mapp
  /SWEDISH   svenskt gränssnitt
  /ENGLISH   engelskt gränssnitt
  /LINES     fönstret ritas med fasade linjer
  --help     visa den här texten
  --version  visa versionen

Kommandoraden utan fönster: nomtide-cli --help
</translation>
    </message>
</context>
</TS>
