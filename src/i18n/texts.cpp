// SPDX-License-Identifier: MIT
#include "i18n/texts.h"

namespace keenstack {
namespace {

// Texts are stored exactly as shown: rich-text markup, typographic characters and
// deliberate leading or trailing spaces included. "&&" in button and menu labels shows
// one ampersand.
constexpr TextEntry ENTRIES[] = {
    // Sampling verdicts
    {"sampling.good", {"GUT", "GOOD"}},
    {"sampling.coarse", {"ZU GROB", "TOO COARSE"}},
    {"sampling.fine", {"ZU FEIN", "TOO FINE"}},
    {"sampling.rather_coarse", {"EHER GROB", "RATHER COARSE"}},
    {"sampling.rather_fine", {"EHER FEIN", "RATHER FINE"}},
    {"sampling.detail",
     {"{px} Pixel pro kleinstem auflösbarem Detail (theoretische Grenze der Öffnung: {dawes}″).",
      "{px} pixels per smallest resolvable detail (theoretical limit of the aperture: {dawes}″)."}},
    {"sampling.coarse_text",
     {"Unterabgetastet — {detail} Feine Details gehen verloren, weil sie kleiner als ein Pixel sind. Eine "
      "Barlowlinse oder ein längerer Auszug würde helfen.",
      "Undersampled — {detail} Fine detail is lost because it is smaller than a pixel. A Barlow lens or "
      "longer focal length would help."}},
    {"sampling.fine_text",
     {"Überabgetastet — {detail} Das Bild ist stärker vergrößert als die Optik hergibt: mehr Rauschen und "
      "längere Belichtung, ohne zusätzliches Detail.",
      "Oversampled — {detail} The image is magnified beyond what the optics deliver: more noise and longer "
      "exposures without any extra detail."}},
    {"sampling.good_text",
     {"Gut abgetastet — {detail} Das ist genau der Bereich, den man anstrebt.",
      "Well sampled — {detail} This is exactly the range to aim for."}},
    {"sampling.rather_coarse_text",
     {"Für Sonne, Mond und Planeten eher grob abgetastet. Für eine genauere Einordnung zusätzlich die "
      "Öffnung eintragen.",
      "Rather coarse for sun, moon and planets. Enter the aperture as well for a firmer assessment."}},
    {"sampling.rather_fine_text",
     {"Sehr feine Abtastung — vermutlich stärker vergrößert als nötig. Für eine genauere Einordnung "
      "zusätzlich die Öffnung eintragen.",
      "Very fine sampling — probably magnified more than necessary. Enter the aperture as well for a firmer "
      "assessment."}},
    {"sampling.plain_good_text",
     {"Liegt im üblichen Bereich für Sonne, Mond und Planeten. Für eine genauere Einordnung zusätzlich die "
      "Öffnung eintragen.",
      "Within the usual range for sun, moon and planets. Enter the aperture as well for a firmer "
      "assessment."}},

    // Run warnings
    {"warn.sizes",
     {"Die Bilder haben unterschiedliche Abmessungen ({min_w}×{min_h} bis {max_w}×{max_h} px) und der "
      "Unterschied passt zu keinem üblichen Drizzle-Faktor. Sie stammen also vermutlich aus verschiedenen "
      "Aufnahmen — dann vergleicht das Powerspektrum unterschiedliche Motive und die Punktzahlen sind mit "
      "Vorsicht zu lesen. Betroffen: {names}",
      "The images have different dimensions ({min_w}×{min_h} to {max_w}×{max_h} px) and the difference "
      "matches no usual drizzle factor. They probably come from different captures — the power spectrum then "
      "compares different subjects and the scores should be read with caution. Affected: {names}"}},
    {"warn.brightness",
     {"Die mittlere Helligkeit unterscheidet sich deutlich zwischen den Bildern. Unterschiedliche Streckung "
      "oder Belichtung verschiebt Kontrast und Rauschgrund — vergleiche die Werte mit Vorsicht.",
      "Average brightness differs markedly between the images. Different stretching or exposure shifts "
      "contrast and noise floor — compare the values with caution."}},
    {"warn.drizzle",
     {"Als Drizzle erkannt ({factors}): {names}. Diese Bilder wurden vor der Messung auf die native "
      "Pixelgröße zurückgerechnet, damit der Vergleich fair bleibt.",
      "Detected as drizzle ({factors}): {names}. These images were scaled back to their native pixel size "
      "before measuring so that the comparison stays fair."}},

    // Verdicts
    {"verdict.oversharp",
     {"Scharf, aber deutlich verrauscht — die Schärfe ist mit Rauschen erkauft.",
      "Sharp but clearly noisy — the sharpness was paid for with noise."}},
    {"verdict.oversharp_long",
     {"Die feinen Strukturen sind da, aber über dem ganzen Bild liegt Korn. Typisch für zu hartes "
      "Nachschärfen oder zu wenige gestackte Frames. Probiere weniger Schärfung oder einen höheren "
      "Frame-Prozentsatz — das Ergebnis wirkt am Ende meist detailreicher, obwohl die Messung der Schärfe "
      "leicht sinkt.",
      "The fine structures are there, but grain lies over the whole image. Typical of sharpening too hard or "
      "stacking too few frames. Try less sharpening or a higher frame percentage — the result usually looks "
      "more detailed in the end, even though the measured sharpness drops slightly."}},
    {"verdict.plateau_early",
     {" Das Rauschplateau beginnt schon bei Bin {bin} — sehr früh.",
      " The noise plateau starts as early as bin {bin}."}},
    {"verdict.sharp_noisy",
     {"Scharf, aber sichtbar rauschig — etwas weniger schärfen wäre besser.",
      "Sharp but visibly noisy — a little less sharpening would be better."}},
    {"verdict.sharp_noisy_long",
     {"Die Detailwiedergabe ist gut, der Hintergrund aber unruhig. Ein etwas sanfterer Schärfungsschritt "
      "bringt hier meist ein ruhigeres Bild bei fast gleicher Detailmenge.",
      "Detail rendering is good but the background is restless. A gentler sharpening step usually gives a "
      "calmer image with almost the same amount of detail."}},
    {"verdict.near_best",
     {"Sehr scharf, nur eine Spur körniger als die beste Version.",
      "Very sharp, just a touch grainier than the best version."}},
    {"verdict.near_best_long",
     {"Bei der Detailwiedergabe praktisch gleichauf mit dem Sieger, der Hintergrund ist lediglich etwas "
      "unruhiger. Am Bildschirm wirst du den Unterschied kaum sehen — beide Versionen sind brauchbar.",
      "Practically level with the winner on detail, the background is merely a little more restless. On "
      "screen you will hardly see the difference — both versions are usable."}},
    {"verdict.ideal", {"Scharf und sauber — sehr gute Aufnahme.", "Sharp and clean — a very good image."}},
    {"verdict.ideal_long",
     {"Feine Strukturen sind klar getrennt und der Hintergrund bleibt ruhig. Das ist die Kombination, auf "
      "die man beim Stacken hinarbeitet: viel Detail, ohne dass Rauschen mitverstärkt wurde.",
      "Fine structures are cleanly separated and the background stays calm. This is the combination you work "
      "towards when stacking: plenty of detail without amplifying the noise along with it."}},
    {"verdict.ideal_winner",
     {" Von allen geladenen Versionen die beste.", " The best of all loaded versions."}},
    {"verdict.very_soft",
     {"Deutlich weich — viel Detail geht verloren.", "Clearly soft — a lot of detail is lost."}},
    {"verdict.very_soft_long",
     {"Die feinen Strukturen sind spürbar verwaschen. Zwei häufige Ursachen: zu viele unruhige Frames im "
      "Stack (Seeing) oder zu wenig Schärfung. Nimm einen kleineren Frame-Prozentsatz — also nur die besten "
      "Einzelbilder — und vergleiche erneut.",
      "The fine structures are noticeably washed out. Two common causes: too many unsteady frames in the "
      "stack (seeing), or too little sharpening. Use a smaller frame percentage — only the best frames — and "
      "compare again."}},
    {"verdict.soft", {"Weich in den Details, vermutlich Seeing.", "Soft on detail, probably seeing."}},
    {"verdict.soft_long",
     {"Etwas weniger Detail als die besten Versionen dieses Vergleichs. Meist liegt es daran, dass zu viele "
      "mäßige Frames mitgestackt wurden. Ein kleinerer Frame-Prozentsatz hilft oft sofort.",
      "A little less detail than the best versions in this comparison. Usually because too many mediocre "
      "frames were stacked. A smaller frame percentage often helps straight away."}},
    {"verdict.solid",
     {"Gut — etwas weniger Detail als der Sieger, dafür ruhig.",
      "Good — a little less detail than the winner, but calm."}},
    {"verdict.solid_long",
     {"Die Schärfe liegt knapp hinter der besten Version, das Rauschen ist unauffällig. Eine solide Fassung, "
      "mit der sich gut weiterarbeiten lässt.",
      "Sharpness is just behind the best version and the noise is unremarkable. A solid version to work on "
      "further."}},
    {"verdict.balanced",
     {"Ausgewogen — solide Schärfe bei wenig Rauschen.", "Balanced — solid sharpness with little noise."}},
    {"verdict.balanced_long",
     {"Kein Ausreißer nach oben oder unten: ordentlich Detail, ruhiger Hintergrund. Eine Version, mit der "
      "man gut weiterarbeiten kann.",
      "No outlier either way: decent detail, calm background. A version you can happily work on."}},
    {"verdict.flat",
     {"Etwas flau — Kontrast bleibt hinter den anderen zurück.",
      "A little flat — contrast trails the others."}},
    {"verdict.flat_long",
     {"Das Bild nutzt seinen Tonwertumfang schlechter aus als die übrigen Versionen. Das ist meist eine "
      "Frage der Streckung und lässt sich nachträglich beheben.",
      "The image uses its tonal range less well than the other versions. That is usually a matter of "
      "stretching and can be fixed afterwards."}},
    {"verdict.middle",
     {"Mittelfeld — brauchbar, aber nicht die beste Version.",
      "Mid-field — usable, but not the best version."}},
    {"verdict.middle_long",
     {"Weder besonders scharf noch besonders rauschig. Wenn dir eine der höher bewerteten Versionen "
      "vorliegt, nimm lieber diese.",
      "Neither especially sharp nor especially noisy. If you have one of the higher-rated versions, take "
      "that one instead."}},
    {"verdict.single",
     {"Einzelne Aufnahme — es gibt nichts zu vergleichen.", "A single image — there is nothing to compare."}},
    {"verdict.single_long",
     {"Ein Punktescore entsteht nur im Vergleich: er sagt, welche von mehreren Versionen die beste ist. Bei "
      "einem einzelnen Bild gäbe es also nichts zu bewerten — deshalb steht hier kein Wert.<br><br>Die "
      "Messwerte selbst gelten trotzdem. Aussagekräftig sind vor allem die effektive Auflösung im Vergleich "
      "zum theoretischen Limit deiner Öffnung (dafür Pixelgröße, Brennweite und Öffnung eintragen) sowie das "
      "SNR. Für alles andere lade eine zweite Version derselben Aufnahme dazu.",
      "A score only exists in comparison: it says which of several versions is the best. With a single image "
      "there is nothing to rate — which is why no value is shown here.<br><br>The measurements themselves "
      "still hold. The telling ones are the effective resolution against your aperture's theoretical limit "
      "(enter pixel size, focal length and aperture for that) and the SNR. For everything else, add a second "
      "version of the same capture."}},

    // Winner reasons
    {"reason.sharp_quiet",
     {"höchste Detailschärfe bei zugleich geringstem Rauschen",
      "the highest sharpness together with the lowest noise"}},
    {"reason.sharp_detail",
     {"die feinste Auflösung und die meiste echte Struktur",
      "the finest resolution and the most real structure"}},
    {"reason.sharp", {"die höchste Detailschärfe des Vergleichs", "the highest sharpness in the comparison"}},
    {"reason.quiet",
     {"fast die volle Detailmenge bei klar dem geringsten Rauschen",
      "almost full detail with clearly the lowest noise"}},
    {"reason.detail",
     {"die meiste echte Detailstruktur bei ausgewogenem Rauschen",
      "the most real detail with balanced noise"}},
    {"reason.ratio", {"das beste Verhältnis von Detail zu Rauschen", "the best ratio of detail to noise"}},
    {"reason.balance",
     {"insgesamt die beste Balance aus Schärfe, Detail und Rauschen",
      "the best overall balance of sharpness, detail and noise"}},

    // Absolute quality
    {"quality.very_good", {"sehr gut", "very good"}},
    {"quality.good", {"gut", "good"}},
    {"quality.medium", {"mittel", "medium"}},
    {"quality.weak", {"schwach", "weak"}},
    {"quality.very_weak", {"sehr schwach", "very weak"}},
    {"quality.unclear", {"unklar", "unclear"}},
    {"quality.opt_excellent", {"Die Optik ist praktisch ausgereizt", "The optics are practically maxed out"}},
    {"quality.opt_good",
     {"Gut — es kommt der Großteil dessen an, was die Optik hergibt",
      "Good — most of what the optics can give arrives"}},
    {"quality.opt_medium",
     {"Mittelmäßig — ein gutes Stück des Möglichen bleibt liegen",
      "Middling — a fair share of what is possible is left behind"}},
    {"quality.opt_weak",
     {"Schwach — deutlich unter dem, was die Optik könnte", "Weak — clearly below what the optics could do"}},
    {"quality.opt_very_weak",
     {"Sehr schwach — hier geht fast alles Detail verloren", "Very weak — almost all detail is lost here"}},
    {"quality.sharp_near_pixel",
     {"Detail reicht bis dicht an die Pixelgrenze — entweder sehr scharf oder zu grob abgetastet",
      "Detail reaches close to the pixel limit — either very sharp or sampled too coarsely"}},
    {"quality.sharp_normal",
     {"Detail reicht bis in den üblichen guten Bereich", "Detail reaches well into the usual good range"}},
    {"quality.sharp_early",
     {"Detail bricht früh ab — das Bild wirkt weich", "Detail stops early — the image looks soft"}},
    {"quality.sharp_little", {"Sehr wenig feines Detail vorhanden", "Very little fine detail present"}},
    {"quality.noise_very_clean", {"sehr sauber", "very clean"}},
    {"quality.noise_clean", {"sauber", "clean"}},
    {"quality.noise_slight", {"leicht körnig", "slightly grainy"}},
    {"quality.noise_visible", {"sichtbar verrauscht", "visibly noisy"}},
    {"quality.noise_heavy", {"stark verrauscht", "heavily noisy"}},
    {"quality.with_optics",
     {"{head}: {percent} % des theoretischen Auflösungsvermögens deiner Öffnung, aufgelöst werden {arcsec} "
      "Bogensekunden. Das Rauschen ist {noise} ({snr} dB).",
      "{head}: {percent} % of your aperture's theoretical resolving power, resolving {arcsec} arc seconds. "
      "The noise is {noise} ({snr} dB)."}},
    {"quality.impossible",
     {"<br><br><b>Achtung:</b> gemessen wurden rechnerisch {raw} % — mehr, als die Öffnung physikalisch "
      "hergibt. Zwei mögliche Ursachen: das Bild wurde sehr stark nachgeschärft (dann täuscht die Messung "
      "Auflösung vor, die gar nicht vom Teleskop stammt), oder die eingetragene Brennweite bzw. Öffnung "
      "passt nicht zu dieser Aufnahme. Die Einschätzung ist deshalb mit Vorsicht zu lesen.",
      "<br><br><b>Careful:</b> the calculation gives {raw} % — more than the aperture can physically "
      "deliver. Two possible causes: the image was sharpened very hard (then the measurement fakes "
      "resolution that never came from the telescope), or the focal length or aperture entered does not "
      "match this image. Read the rating with caution."}},
    {"quality.without_optics",
     {"{sharp}, das Rauschen ist {noise} ({snr} dB).<br><br><b>Vorläufig:</b> Für eine belastbare Aussage "
      "fehlen Pixelgröße, Brennweite und Öffnung. Erst damit lässt sich sagen, wie viel von dem, was deine "
      "Optik hergibt, wirklich im Bild angekommen ist.",
      "{sharp}, the noise is {noise} ({snr} dB).<br><br><b>Provisional:</b> pixel size, focal length and "
      "aperture are missing for a firm statement. Only with those can one say how much of what your optics "
      "deliver actually reached the image."}},
    {"quality.relative_only",
     {"{noise} ({snr} dB).<br><br><b>Zur Schärfe:</b> Bei Planeten vergleicht Keenstack die geladenen "
      "Versionen nur untereinander — die Spalte „Schärfe“ zeigt Dezibel gegenüber dem Durchschnitt. Wie gut "
      "die Aufnahme absolut ist, lässt sich am Scheibchen nicht seriös bestimmen. Die Rangfolge stimmt, die "
      "Note bezieht sich nur auf das Rauschen.",
      "{noise} ({snr} dB).<br><br><b>On sharpness:</b> for planets Keenstack only compares the loaded "
      "versions with each other — the “Sharpness” column shows decibels relative to the average. How good "
      "the image is in absolute terms cannot be determined honestly from a planet's disc. The ranking holds; "
      "the grade refers to the noise only."}},
    {"quality.all_weak",
     {"<b>Alle geladenen Versionen sind schwach.</b> Der Sieger ist hier nur die beste unter mehreren "
      "mäßigen Aufnahmen — die Punktzahl 100 heißt in diesem Fall nicht, dass das Bild gut ist. Lohnender "
      "als weiteres Stacken ist meist eine neue Aufnahme bei ruhigerer Luft.",
      "<b>Every loaded version is weak.</b> The winner here is merely the best of several mediocre images — "
      "a score of 100 does not mean the image is good in this case. Rather than stacking again, a fresh "
      "capture in calmer air is usually worth more."}},
    {"quality.all_mediocre",
     {"Keine der geladenen Versionen ist wirklich gut. Der Vergleich sagt dir trotzdem verlässlich, welche "
      "die beste ist — die Ampeln zeigen aber, dass hier noch Luft nach oben wäre.",
      "None of the loaded versions is truly good. The comparison still reliably tells you which is best — "
      "but the lights show there is room for improvement."}},

    // Labels shared by the window and the report
    {"winner.kicker", {"GESAMTSIEGER", "OVERALL WINNER"}},
    {"winner.caption_single", {"PUNKTESCORE", "SCORE"}},
    {"chart.axis_freq", {"RADIALE FREQUENZ (BIN)", "RADIAL FREQUENCY (BIN)"}},
    {"chart.band_detail", {"DETAILBAND", "DETAIL BAND"}},
    {"chart.band_noise", {"RAUSCHEN", "NOISE"}},
    {"table.image", {"Aufnahme", "Image"}},
    {"col.sharpness", {"Schärfe", "Sharpness"}},
    {"col.detail", {"Detail", "Detail"}},
    {"col.snr", {"Rauschabstand", "SNR"}},
    {"col.noise", {"Rauschen", "Noise"}},
    {"detail.contrast", {"Kontrast", "Contrast"}},
    {"donate.footer", {"Unterstützen", "Support"}},
    {"winner.reason", {"Gewinnt durch {reason}.", "Wins on {reason}."}},

    // Export dialogs and messages
    {"dialog.save_csv", {"CSV speichern", "Save CSV"}},
    {"dialog.csv_filter", {"CSV-Datei (*.csv)", "CSV file (*.csv)"}},
    {"dialog.save_html", {"HTML-Report speichern", "Save HTML report"}},
    {"dialog.html_filter", {"HTML-Datei (*.html)", "HTML file (*.html)"}},
    {"dialog.saved_title", {"Gespeichert", "Saved"}},
    {"dialog.save_failed", {"Speichern fehlgeschlagen", "Saving failed"}},
    {"dialog.report_failed", {"Report fehlgeschlagen", "Report failed"}},
    {"dialog.write_failed",
     {"{path} konnte nicht geschrieben werden: {reason}.", "Could not write {path}: {reason}."}},
    {"dialog.no_space", {"kein Platz mehr auf dem Datenträger", "no space left on the device"}},
    {"dialog.quota", {"Speicherkontingent erschöpft", "disk quota exceeded"}},
    {"dialog.read_only", {"schreibgeschützter Datenträger", "read-only file system"}},
    {"dialog.no_permission", {"keine Schreibberechtigung", "no permission to write"}},
    {"dialog.is_folder", {"das ist ein Ordner", "it is a folder"}},
    {"dialog.no_folder", {"den Ordner gibt es nicht", "the folder does not exist"}},
    {"dialog.input_file", {"das ist die Eingabedatei {input}", "it is the input file {input}"}},
    {"dialog.template_missing", {"Report-Vorlage fehlt: {path}", "Report template missing: {path}"}},
    {"dialog.template_unreadable",
     {"Report-Vorlage nicht lesbar: {path} ({reason})", "Report template unreadable: {path} ({reason})"}},
    {"dialog.template_broken", {"Report-Vorlage defekt: {reason}", "Report template broken: {reason}"}},
    {"dialog.template_unclosed",
     {"Abschnitt „{name}“ aus Zeile {line} wird nicht geschlossen",
      "section “{name}” from line {line} is never closed"}},
    {"dialog.template_stray_close",
     {"„{name}“ in Zeile {line} schließt keinen offenen Abschnitt",
      "“{name}” in line {line} closes no open section"}},
    {"dialog.template_mismatch",
     {"„{name}“ in Zeile {line} schließt nicht den offenen Abschnitt „{open}“",
      "“{name}” in line {line} does not close the open section “{open}”"}},
    {"dialog.template_open_tag",
     {"Platzhalter in Zeile {line} wird nicht geschlossen", "tag in line {line} is never closed"}},
    {"dialog.template_too_deep",
     {"Abschnitte tiefer als {depth} Ebenen geschachtelt (Zeile {line})",
      "sections nested deeper than {depth} levels (line {line})"}},
    {"dialog.template_too_large", {"größer als {size} MB", "larger than {size} MB"}},
    {"dialog.template_empty", {"ergibt keine Seite", "gives no page"}},
    {"dialog.csv_saved", {"Datei geschrieben:<br><b>{path}</b>", "File written:<br><b>{path}</b>"}},
    {"dialog.html_saved",
     {"Datei geschrieben:<br><b>{path}</b><br><br>Sie ist in sich geschlossen — Bilder und Diagramm stecken "
      "darin.",
      "File written:<br><b>{path}</b><br><br>It is self-contained — images and chart are embedded."}},

    // Report
    {"report.title", {"Auswertung", "Analysis"}},
    {"report.profile", {"Profil", "Profile"}},
    {"report.images", {"Aufnahmen", "Images"}},
    {"report.window", {"Auswertefenster", "Measurement window"}},
    {"report.window_auto", {"automatisch", "automatic"}},
    {"report.window_manual", {"manuell gesetzt", "set manually"}},
    {"report.sampling", {"Sampling", "Sampling"}},
    {"report.pixel", {"Pixelgröße", "Pixel size"}},
    {"report.focal", {"Brennweite", "Focal length"}},
    {"report.aperture", {"Öffnung", "Aperture"}},
    {"report.comparison", {"Vergleich", "Comparison"}},
    {"report.spectrum", {"Radiales Powerspektrum", "Radial power spectrum"}},
    {"report.verdicts", {"Bewertung im Klartext", "Ratings in plain words"}},
    {"report.made_with", {"Erstellt mit", "Created with"}},
    {"report.licence", {"", ""}},
    {"report.weights",
     {"Detailschärfe 40 %, Detailenergie 25 %, SNR 20 %, Kontrast 10 %, Rauschgrund −15 %. Normiert auf das "
      "beste Bild dieses Laufs.",
      "Sharpness 40 %, detail energy 25 %, SNR 20 %, contrast 10 %, noise floor −15 %. Normalised to the "
      "best image of this run."}},
    {"report.score_note",
     {"<b>Zur Einordnung der Punktzahl:</b> {weights} Die Werte gelten <b>nur innerhalb dieses "
      "Vergleichslaufs</b> — 100 Punkte heißt „die beste der hier geladenen Versionen“, nicht „ein absolut "
      "gutes Bild“. Zwischen verschiedenen Sessions sind die Zahlen nicht vergleichbar.",
      "<b>Reading the score:</b> {weights} The values apply <b>only within this comparison run</b> — 100 "
      "points means “the best of those loaded here”, not “an absolutely good image”. Scores from different "
      "sessions are not comparable."}},
    {"report.chart_note",
     {"<b>So liest du die Kurven:</b> im grün hinterlegten Detailband steckt echte Struktur — je höher eine "
      "Kurve dort liegt, desto mehr Detail. Rechts davon läuft alles ins Rauschen aus; eine Kurve, die dort "
      "flach hoch hängt, hat viel Rauschen.",
      "<b>How to read the curves:</b> the green detail band holds the real structure — the higher a curve "
      "sits there, the more detail. To the right everything fades into noise; a curve that stays flat and "
      "high there is noisy."}},

    // About box, footer and support
    {"app.tagline", {"Astro Image Analysis", "Astro Image Analysis"}},
    {"app.disclaimer", {"", ""}},
    {"app.about_button", {"Info && Lizenz", "About && licence"}},
    {"app.about_intro",
     {"Werkzeug zum Vergleichen gestackter Astroaufnahmen.", "A tool for comparing stacked astro images."}},
    {"app.about_terms_head", {"Nutzungsbedingungen", "Terms of use"}},
    {"app.about_liability_head", {"Haftungsausschluss", "Disclaimer"}},
    {"app.about_images_head", {"Bilder", "Images"}},
    {"app.about_licence_file", {"", ""}},
    {"donate.about_head", {"Unterstützung", "Support"}},
    {"app.about_title", {"Über {name}", "About {name}"}},
    {"app.about_terms", {"", ""}},
    {"app.about_liability",
     {"Die Software wird ohne jede Gewährleistung bereitgestellt. Die Nutzung erfolgt auf eigene "
      "Verantwortung; eine Haftung für Schäden ist ausgeschlossen. Die berechneten Werte sind Anhaltspunkte "
      "für den Vergleich eigener Aufnahmen und keine messtechnisch garantierten Größen.",
      "The software is provided without any warranty. Use is at your own risk; liability for damages is "
      "excluded. The values shown are guidance for comparing your own images, not calibrated measurements."}},
    {"app.about_images",
     {"Die Bilder im Ordner assets/ (Mond vor dem Nachthimmel, Symbol, Logo, Schriftzug) sind keine "
      "Fotografien: "
      "{author} zeichnet sie mit dem eigenen Programmcode in tools/make_artwork.cpp.",
      "The pictures in the folder assets/ (the Moon against the night sky, icon, logo, wordmark) are not "
      "photographs: "
      "{author} draws them with the program's own code in tools/make_artwork.cpp."}},
    {"app.site_tip",
     {"Astrofotografie von {author} — {url} im Browser öffnen",
      "Astrophotography by {author} — open {url} in your browser"}},
    {"donate.tip",
     {"Keenstack ist kostenlos. Wenn es dir hilft, freue ich mich über eine kleine Spende — öffnet "
      "keenstack.example im Browser.",
      "Keenstack is free. If it helps you, a small donation is welcome — opens keenstack.example in your "
      "browser."}},
    {"donate.about",
     {"Keenstack ist und bleibt kostenlos. Wer die Entwicklung unterstützen möchte, findet auf <a "
      "href=\"{url}\" style=\"color:{color}\">keenstack.example</a> eine Möglichkeit dazu. Freiwillig — alle "
      "Funktionen sind ohne Spende vollständig nutzbar.",
      "Keenstack is free and will stay free. If you would like to support its development, there is a way to "
      "do so on <a href=\"{url}\" style=\"color:{color}\">keenstack.example</a>. Entirely voluntary — every "
      "feature works without donating."}},

    // Menu bar, documents and footer buttons
    {"menu.file", {"Datei", "File"}},
    {"menu.open", {"Aufnahmen öffnen …", "Open images …"}},
    {"menu.save_csv", {"CSV speichern …", "Save CSV …"}},
    {"menu.save_html", {"HTML-Report speichern …", "Save HTML report …"}},
    {"menu.remove_all", {"Alle Aufnahmen entfernen", "Remove all images"}},
    {"menu.quit", {"Keenstack beenden", "Quit Keenstack"}},
    {"menu.view", {"Ansicht", "View"}},
    {"menu.language", {"Sprache", "Language"}},
    {"menu.object", {"Objekttyp", "Object type"}},
    {"menu.chart", {"Diagramm", "Chart"}},
    {"menu.reset_area", {"Auswertebereich zurücksetzen", "Reset measurement area"}},
    {"menu.zoom_one", {"Zoom 100 % (Pixel für Pixel)", "Zoom 100 % (pixel for pixel)"}},
    {"menu.zoom_whole", {"Ganzes Bild", "Whole image"}},
    {"menu.zoom_in", {"Vergrößern", "Zoom in"}},
    {"menu.zoom_out", {"Verkleinern", "Zoom out"}},
    {"menu.compare", {"Versionen vergleichen", "Compare versions"}},
    {"menu.help", {"Hilfe", "Help"}},
    {"menu.readme", {"Anleitung (README)", "Manual (README)"}},
    {"menu.licence", {"Lizenz (MIT)", "Licence (MIT)"}},
    {"menu.donate", {"Keenstack unterstützen …", "Support Keenstack …"}},
    {"menu.about", {"Über Keenstack", "About Keenstack"}},
    {"menu.doc_missing_title", {"Datei nicht gefunden", "File not found"}},
    {"doc.title_readme", {"Anleitung", "Manual"}},
    {"doc.title_licence", {"Lizenz", "Licence"}},
    {"doc.close", {"Schließen", "Close"}},
    {"button.csv", {"CSV speichern", "Save CSV"}},
    {"button.html", {"HTML-Report", "HTML report"}},
    {"menu.website", {"keenstack.example öffnen", "Open keenstack.example"}},
    {"menu.doc_missing",
     {"<b>{file}</b> konnte nicht geladen werden.", "<b>{file}</b> could not be loaded."}},
    {"menu.doc_refused_title", {"Dokument nicht angezeigt", "Document not shown"}},
    {"menu.doc_too_large",
     {"<b>{file}</b> ist größer als {size} MB und wird nicht angezeigt.",
      "<b>{file}</b> is larger than {size} MB and is not shown."}},
    {"menu.doc_no_text",
     {"<b>{file}</b> ist keine Textdatei und wird nicht angezeigt.",
      "<b>{file}</b> is no text file and is not shown."}},

    // Target profiles and optics fields
    {"header.profile.sun", {"Sonne", "Sun"}},
    {"header.profile.moon", {"Mond", "Moon"}},
    {"header.profile.planet", {"Planet", "Planet"}},
    {"header.optics", {"Optik", "Optics"}},
    {"header.pixel", {"Pixel", "Pixel"}},
    {"header.focal", {"Brennw.", "Focal"}},
    {"header.aperture", {"Öffnung", "Aperture"}},
    {"header.sampling", {"Sampling", "Sampling"}},
    {"header.sampling_tip_title", {"Sampling", "Sampling"}},
    {"header.pixel_tip",
     {"Pixelgröße deiner Kamera in Mikrometern — steht im Datenblatt (z. B. 2,9 µm bei einer ASI 174/178). "
      "Optional.",
      "Your camera's pixel size in micrometres — see its data sheet (e.g. 2.9 µm for an ASI 174/178). "
      "Optional."}},
    {"header.focal_tip",
     {"Brennweite der Optik in Millimetern, inklusive Barlow. Optional.",
      "Focal length of the optics in millimetres, including any Barlow. Optional."}},
    {"header.aperture_tip",
     {"Öffnung (Durchmesser) der Optik in Millimetern. Nur damit lässt sich ausrechnen, wie nah die Aufnahme "
      "am theoretischen Auflösungsvermögen liegt. Optional.",
      "Aperture (diameter) of the optics in millimetres. Only with this can Keenstack work out how close an "
      "image gets to the theoretical resolving power. Optional."}},
    {"header.sampling_tip",
     {"Wie viel Himmel auf einem Pixel landet. Faustregel: etwa <b>2–3 Pixel</b> pro kleinstem auflösbarem "
      "Detail. Deutlich gröber = unterabgetastet (Details gehen verloren), deutlich feiner = überabgetastet "
      "(bringt nur mehr Rauschen, kein Detail).<br><br>Die Einordnung braucht zusätzlich die Öffnung — ohne "
      "sie wird gegen typische Werte geprüft.",
      "How much sky lands on one pixel. Rule of thumb: about <b>2–3 pixels</b> per smallest resolvable "
      "detail. Much coarser = undersampled (detail is lost), much finer = oversampled (more noise, no extra "
      "detail).<br><br>Rating this needs the aperture as well — without it, typical values are used."}},
    {"header.sampling_empty_tip",
     {"Pixelgröße und Brennweite eingeben, dann wird das Sampling berechnet. Ohne Angabe läuft alles andere "
      "trotzdem.",
      "Enter pixel size and focal length and the sampling is worked out. Everything else works without "
      "them."}},
    {"optics.hint",
     {"<b>Trage oben deine Optik ein — Pixelgröße, Brennweite und Öffnung.</b> Erst dann kann Keenstack "
      "sagen, ob eine Aufnahme <i>absolut</i> gut ist, und nicht nur, welche der geladenen die beste ist. "
      "Die Angaben werden gespeichert, du musst sie nur einmal eintippen.",
      "<b>Enter your optics above — pixel size, focal length and aperture.</b> Only then can Keenstack tell "
      "you whether an image is <i>absolutely</i> good, rather than merely which of the loaded ones is best. "
      "The values are remembered, so you only type them once."}},

    // Drop zone
    {"drop.headline", {"Gestackte Aufnahmen hierher ziehen", "Drag your stacked images here"}},
    {"drop.button", {"Dateien wählen", "Choose files"}},
    {"drop.or", {"oder", "or"}},
    {"drop.drag_hint", {"weitere Dateien einfach hierher ziehen", "just drag more files here"}},
    {"drop.mode_auto",
     {"automatisch auf die detailreichste Region gelegt",
      "placed automatically on the most detailed region"}},
    {"drop.mode_manual", {"manuell gesetzt", "set manually"}},
    {"button.add_more", {"Dateien wählen", "Choose files"}},
    {"drop.formats",
     {"TIF · TIFF · 8/16/32 bit · Mono & RGB · .as3 optional",
      "TIF · TIFF · 8/16/32 bit · mono & RGB · .as3 optional"}},
    {"drop.text",
     {"Zwei oder mehr TIFFs derselben Aufnahme — verschiedene Stack-Einstellungen, verschiedene Schärfung. "
      "Keenstack misst sie alle identisch und sagt dir, welche Version wirklich die beste ist.",
      "Two or more TIFFs of the same capture — different stacking settings, different sharpening. Keenstack "
      "measures them all the same way and tells you which version is really the best."}},
    {"drop.loaded", {"<b>{count} Aufnahmen</b> geladen", "<b>{count} images</b> loaded"}},
    {"drop.loaded_one", {"<b>Eine Aufnahme</b> geladen", "<b>One image</b> loaded"}},
    {"drop.detail",
     {"{width} × {height} px · Profil {profile} · Auswertefenster {size} px, {mode}",
      "{width} × {height} px · profile {profile} · measurement window {size} px, {mode}"}},

    // Winner box
    {"winner.single_kicker", {"EINZELNE AUFNAHME", "SINGLE IMAGE"}},
    {"winner.no_compare", {"KEIN VERGLEICH MÖGLICH", "NOTHING TO COMPARE"}},
    {"winner.score_tip_title", {"Was die Punktzahl bedeutet", "What the score means"}},
    {"winner.grade_high",
     {"holt praktisch alles heraus, was die Optik hergibt",
      "getting practically everything the optics can give"}},
    {"winner.grade_mid",
     {"liegt gut im Rahmen dessen, was die Optik hergibt", "well within what the optics can give"}},
    {"winner.caption", {"BESTE VON {count} AUFNAHMEN", "BEST OF {count} IMAGES"}},
    {"winner.single_hint",
     {"Lade eine zweite Version derselben Aufnahme dazu — dann vergleicht Keenstack beide und kürt einen "
      "Sieger.",
      "Add a second version of the same capture — then Keenstack compares the two and picks a winner."}},
    {"winner.score_tip",
     {"Der Score ist ein <b>Vergleichswert</b>, keine Note. Das beste der geladenen Bilder bekommt immer "
      "genau 100 — auch dann, wenn alle geladenen Versionen mäßig sind.<br><br>100 heißt also <b>„die beste "
      "der hier geladenen“</b>, nicht „ein perfektes Bild“. Punktzahlen aus verschiedenen Sessions zu "
      "vergleichen ist sinnlos.<br><br>Zusammensetzung: Detailschärfe 40 %, Detailenergie 25 %, SNR 20 %, "
      "Kontrast 10 %, Rauschgrund −15 %.<br><br>Ein <b>absolutes</b> Maß bekommst du nur über die "
      "Optikangaben: „% vom Optimum“ sagt, wie nah die Aufnahme am theoretischen Auflösungsvermögen deiner "
      "Öffnung liegt.",
      "The score is a <b>relative</b> value, not a grade. The best of the loaded images always gets exactly "
      "100 — even if every loaded version is mediocre.<br><br>So 100 means <b>“the best of those loaded "
      "here”</b>, not “a perfect image”. Comparing scores across different sessions is "
      "meaningless.<br><br>Made up of: sharpness 40 %, detail energy 25 %, SNR 20 %, contrast 10 %, noise "
      "floor −15 %.<br><br>An <b>absolute</b> measure only comes from the optics figures: “% of optimum” "
      "tells you how close the image gets to the theoretical resolving power of your aperture."}},
    {"winner.absolute",
     {"Löst {arcsec}″ auf, das sind {percent} % des theoretischen Limits deiner Öffnung — {grade}.",
      "Resolves {arcsec}″, which is {percent} % of your aperture's theoretical limit — {grade}."}},
    {"winner.grade_low",
     {"bleibt spürbar hinter dem, was die Optik könnte — meist Seeing oder Fokus",
      "noticeably short of what the optics could do — usually seeing or focus"}},
    {"winner.optics_missing",
     {"Trage oben Pixelgröße, Brennweite und Öffnung ein — dann steht hier, wie nah diese Aufnahme am "
      "theoretischen Auflösungsvermögen deiner Optik liegt. Das ist die einzige Aussage, die ohne "
      "Vergleichsbild möglich ist.",
      "Enter pixel size, focal length and aperture above — then this line tells you how close the image gets "
      "to the theoretical resolving power of your optics. It is the only statement possible without a second "
      "image to compare."}},
    {"winner.relative_only",
     {"Bei Planeten vergleicht Keenstack die geladenen Versionen nur untereinander — wie gut die Aufnahme "
      "absolut ist, lässt sich am Scheibchen nicht seriös bestimmen.",
      "For planets Keenstack only compares the loaded versions with each other — how good the image is in "
      "absolute terms cannot be determined honestly from a planet's disc."}},

    // Image card, image view and loupe
    {"image.card", {"Bildansicht", "Image view"}},
    {"image.align", {"Versatz ausgleichen", "Compensate offset"}},
    {"image.only_this", {"nur dieses Bild", "this image only"}},
    {"image.reset", {"Bereich zurücksetzen", "Reset area"}},
    {"image.version", {"Version:", "Version:"}},
    {"image.switch_keys", {"← → umschalten", "← → to switch"}},
    {"image.empty", {"Noch keine Aufnahme gewählt", "No image selected yet"}},
    {"image.loupe_caption", {"SO SIEHT DAS AUSGEWERTETE STÜCK AUS", "THIS IS THE PIECE BEING MEASURED"}},
    {"image.hint_shared",
     {"Eigener Bereich — gilt für alle Bilder gleich", "Custom area — applies to every image alike"}},
    {"image.hint_single",
     {"Eigener Bereich — gilt NUR für diese Aufnahme", "Custom area — applies to THIS image only"}},
    {"image.align_tip",
     {"Zwei Stacks derselben Aufnahme sitzen fast nie pixelgenau übereinander — die Sonne wandert, "
      "AutoStakkert setzt das Alignment anders auf.<br><br>Ist der Haken gesetzt, sucht Keenstack das "
      "Auswertefenster in jedem weiteren Bild automatisch an der Stelle, die inhaltlich zum ersten Bild "
      "passt. So wird wirklich <b>dieselbe Stelle</b> gemessen.<br><br>Der gefundene Versatz steht in den "
      "Rohwerten jeder Zeile. Ausschalten nur, wenn die Bilder garantiert deckungsgleich sind.",
      "Two stacks of the same capture are almost never aligned to the pixel — the sun drifts, AutoStakkert "
      "anchors differently.<br><br>With this ticked, Keenstack places the measurement window in every "
      "further image where the content matches the first one. That way the <b>same spot</b> really is "
      "measured.<br><br>The offset found is listed in each row's raw values. Only switch this off if the "
      "images are guaranteed to line up."}},
    {"image.only_this_tip",
     {"Aus: ein gezogener Bereich gilt für alle geladenen Bilder — das ist der faire "
      "Standardfall.<br><br>An: der Bereich gilt nur für die gerade gewählte Aufnahme. Nützlich, wenn ein "
      "Bild versetzt ist, macht die Punktzahlen aber weniger vergleichbar.",
      "Off: a window you drag applies to every loaded image — the fair default.<br><br>On: it applies only "
      "to the selected image. Useful when one frame is offset, but it makes the scores less comparable."}},
    {"image.hint_auto",
     {"Automatisch gesetzt — detailreichste Region, nicht die Bildmitte",
      "Placed automatically — most detailed region, not the centre"}},
    {"image.window_label", {"AUSWERTEFENSTER · {size} PX", "MEASUREMENT WINDOW · {size} PX"}},
    {"image.window_size", {"{size} × {size} PX", "{size} × {size} PX"}},
    {"image.window_min", {"{size} PX — MINDESTENS {min} PX", "{size} PX — AT LEAST {min} PX"}},
    {"image.zoom_fit",
     {"{percent} %  ·  Mausrad = Zoom  ·  1 = 100 %", "{percent} %  ·  scroll = zoom  ·  1 = 100 %"}},
    {"image.zoom_pan",
     {"{percent} %  ·  ziehen = verschieben  ·  0 = ganzes Bild",
      "{percent} %  ·  drag = pan  ·  0 = whole image"}},
    {"image.compare", {"vergleichen", "compare"}},
    {"image.compare_tip",
     {"Zwei Versionen Pixel für Pixel vergleichen: nebeneinander, im Wechsel (Blinken) oder als Differenz. "
      "<b>A</b> ist die gewählte Version, <b>B</b> die zweitbeste — ein Rechtsklick auf eine Version oben "
      "macht "
      "sie zu B.<br><br>Beide zeigen dieselbe Stelle: der ausgeglichene Versatz jedes Bildes ist "
      "eingerechnet. "
      "Taste C.",
      "Compare two versions pixel by pixel: side by side, in turn (blink) or as their difference. <b>A</b> "
      "is "
      "the selected version, <b>B</b> the runner-up — right-click a version above to make it B.<br><br>Both "
      "show the same spot: each image's compensated offset is taken into account. Key C."}},
    {"image.mode_side", {"Nebeneinander", "Side by side"}},
    {"image.mode_blink", {"Blinken", "Blink"}},
    {"image.mode_diff", {"Differenz", "Difference"}},
    {"image.blink_run", {"Dauerblinken", "Keep blinking"}},
    {"image.compare_hint",
     {"A = gewählte Version · Rechtsklick auf eine Version = B",
      "A = selected version · right-click a version = B"}},
    {"image.blink_hint", {"Leertaste = A ⇄ B · halten = blinken", "Space = A ⇄ B · hold = blink"}},
    {"image.caption",
     {"{slot}  ·  {name}  ·  Platz {rank}  ·  {points} Punkte",
      "{slot}  ·  {name}  ·  rank {rank}  ·  {points} points"}},
    {"image.caption_unranked", {"{slot}  ·  {name}", "{slot}  ·  {name}"}},
    {"image.diff_caption", {"A − B  ·  {a} − {b}", "A − B  ·  {a} − {b}"}},
    {"image.diff_range", {"±{range} %", "±{range} %"}},
    {"image.diff_none", {"kein Unterschied", "no difference"}},
    {"image.loupe_hint",
     {"Version oben umschalten — der Ausschnitt bleibt derselbe, so vergleichst du dieselbe Stelle.",
      "Switch version above — the crop stays the same, so you compare the very same spot."}},

    // Chart card
    {"chart.card", {"Kurvenvergleich", "Curve comparison"}},
    {"chart.mode_mtf", {"Schärfe-Kurve", "Sharpness curve"}},
    {"chart.mode_psd", {"Powerspektrum", "Power spectrum"}},
    {"chart.full_detail", {"volles Detail", "full detail"}},
    {"chart.half", {"die Hälfte", "half"}},
    {"chart.nothing", {"nichts mehr", "nothing left"}},
    {"chart.coarse", {"◀ grobe Strukturen", "◀ coarse structures"}},
    {"chart.fine", {"feinste Strukturen ▶", "finest structures ▶"}},
    {"chart.axis_power", {"LEISTUNG", "POWER"}},
    {"chart.empty", {"Noch keine Aufnahmen geladen", "No images loaded yet"}},
    {"chart.note_mtf",
     {"<b>So liest du die Kurve:</b> links stehen grobe Strukturen, rechts immer feinere. Jede Kurve beginnt "
      "oben bei vollem Detail und fällt dort ab, wo das Bild nichts mehr überträgt. <b>Je weiter rechts eine "
      "Kurve abfällt, desto schärfer.</b> Der Punkt auf der gestrichelten Linie markiert genau diese Stelle "
      "— er entspricht dem Wert in der Spalte „Schärfe“.",
      "<b>How to read the curve:</b> coarse structures on the left, finer ones towards the right. Every "
      "curve starts at full detail and drops where the image stops carrying anything. <b>The further right a "
      "curve falls off, the sharper.</b> The dot on the dashed line marks exactly that point — it is the "
      "value in the “Sharpness” column."}},
    {"chart.note_psd",
     {"<b>So liest du das Powerspektrum:</b> die Kurve fällt von Natur aus nach rechts ab — das ist eine "
      "Eigenschaft des Motivs. Entscheidend ist der grün hinterlegte Bereich: je höher eine Kurve dort "
      "liegt, desto mehr Struktur. Rechts läuft alles ins Rauschen aus; eine Kurve, die dort <b>flach "
      "hoch</b> hängt, hat viel Rauschen (zu hart geschärft).",
      "<b>How to read the power spectrum:</b> the curve falls towards the right by nature — that is a "
      "property of the subject. What matters is the green band: the higher a curve sits there, the more "
      "structure. Towards the right everything fades into noise; a curve that stays <b>flat and high</b> "
      "there is noisy (sharpened too hard)."}},
    {"chart.relative_note",
     {"<b>Planetenprofil:</b> Die Kurven zeigen, wie viel feines Detail jede Version im Vergleich zu den "
      "anderen trägt. Es gibt hier bewusst keinen absoluten Schärfewert — siehe das (i) bei der Spalte "
      "„Schärfe“.",
      "<b>Planet profile:</b> the curves show how much fine detail each version carries compared with the "
      "others. There is deliberately no absolute sharpness value here — see the (i) next to the “Sharpness” "
      "column."}},
    {"chart.same",
     {"<b>Die Kurven liegen fast übereinander</b> — die Versionen unterscheiden sich kaum. Nimm die, die dir "
      "am Bildschirm besser gefällt.",
      "<b>The curves lie almost on top of each other</b> — the versions barely differ. Take whichever looks "
      "better to you on screen."}},
    {"chart.same_noise",
     {"<b>Die Kurven liegen fast übereinander</b> — in der Schärfe sind die Versionen praktisch gleich. Der "
      "Unterschied liegt beim Rauschen, und dort ist <b>{name}</b> am saubersten.",
      "<b>The curves lie almost on top of each other</b> — in sharpness the versions are practically equal. "
      "The difference is in the noise, and there <b>{name}</b> is the cleanest."}},
    {"chart.slight",
     {"<b>{name}</b> hält das Detail am längsten, der Abstand ist aber gering ({percent} % mehr Schärfe als "
      "die schwächste Version).",
      "<b>{name}</b> holds detail longest, but only just ({percent} % more sharpness than the weakest "
      "version)."}},
    {"chart.clear",
     {"<b>{name}</b> hält das Detail deutlich am längsten — {percent} % weiter als die schwächste Version. "
      "Ihre Kurve fällt sichtbar später ab.",
      "<b>{name}</b> holds detail by far the longest — {percent} % further than the weakest version. Its "
      "curve falls off visibly later."}},

    // Result table
    {"table.card", {"Vergleich", "Comparison"}},
    {"table.card_sub", {"Zeile anklicken für Rohwerte", "Click a row for raw values"}},
    {"table.empty", {"Noch keine Aufnahmen geladen.", "No images loaded yet."}},
    {"table.remove", {"✕  Entfernen", "✕  Remove"}},
    {"table.no_rank_tip",
     {"Ein Platz entsteht nur im Vergleich mehrerer Versionen.",
      "A rank only exists when several versions are compared."}},
    {"table.native", {"native Auflösung", "native resolution"}},
    {"table.mono", {"mono", "mono"}},
    {"table.load_as3", {"laden …", "load …"}},
    {"col.quality", {"Qualität", "Quality"}},
    {"col.quality_title", {"Qualität — die absolute Bewertung", "Quality — the absolute rating"}},
    {"col.rank", {"Platz", "Rank"}},
    {"col.rank_title", {"Platz — die Rangfolge innerhalb dieses Laufs", "Rank — the order within this run"}},
    {"col.sharpness_title", {"Schärfe (Fachbegriff: MTF50)", "Sharpness (technical term: MTF50)"}},
    {"col.sharpness_relative_title",
     {"Schärfe (Vergleich untereinander, in dB)", "Sharpness (compared with each other, in dB)"}},
    {"col.detail_title",
     {"Detailmenge (Fachbegriff: Detailenergie)", "Amount of detail (technical term: detail energy)"}},
    {"col.snr_title", {"Rauschabstand (Fachbegriff: SNR)", "Signal-to-noise ratio (SNR)"}},
    {"col.noise_title", {"Rauschstärke", "Noise level"}},
    {"col.as3", {"as3", "as3"}},
    {"col.as3_title", {"Median quality aus der .as3", "Median quality from the .as3"}},
    {"table.remove_tip",
     {"Diese Aufnahme aus dem Vergleich nehmen.<br>Die Datei auf der Festplatte bleibt unangetastet.",
      "Take this image out of the comparison.<br>The file on disk is left untouched."}},
    {"table.points", {"{score} Punkte", "{score} points"}},
    {"table.drizzle_back", {"Drizzle {factor}× zurückgerechnet", "drizzle {factor}× scaled back"}},
    {"table.compare_note",
     {"<br><br>Die Farbe zeigt den Abstand zum besten Bild dieses Laufs: grün heißt praktisch gleichauf.",
      "<br><br>The colour shows the gap to the best image of this run: green means practically level."}},
    {"col.quality_tip",
     {"Wie gut diese Aufnahme <b>für sich genommen</b> ist, unabhängig davon, was sonst geladen "
      "ist.<br><br>Grundlage: wie viel vom theoretischen Auflösungsvermögen deiner Öffnung tatsächlich im "
      "Bild ankommt, und wie stark das Rauschen ist.<br><br><b>Das ist die Farbe, auf die es ankommt.</b> "
      "Sind alle Zeilen blau oder rot, sind alle geladenen Versionen mäßig — dann nützt auch der Sieger "
      "nichts.<br><br>Ohne Pixelgröße, Brennweite und Öffnung ist die Einschätzung nur vorläufig; sie stützt "
      "sich dann allein auf das Rauschen.",
      "How good this image is <b>in its own right</b>, regardless of what else is loaded.<br><br>Based on "
      "how much of your aperture's theoretical resolving power actually reaches the image, and how strong "
      "the noise is.<br><br><b>This is the colour that matters.</b> If every row is blue or red, every "
      "loaded version is mediocre — then the winner is of little use.<br><br>Without pixel size, focal "
      "length and aperture the rating is provisional and rests on the noise alone."}},
    {"col.rank_tip",
     {"<b>1.</b> ist die beste der geladenen Versionen, <b>2.</b> die nächstbeste und so weiter.<br><br>Die "
      "Punktzahl darunter sagt, wie weit die Plätze auseinander liegen: Der erste Platz bekommt immer 100 "
      "Punkte, alle anderen entsprechend weniger. 99,5 Punkte auf Platz 2 heißt also „praktisch gleichauf“, "
      "60 Punkte heißt „deutlich schlechter“.<br><br><b>Der Platz sagt nichts darüber, ob ein Bild gut "
      "ist</b>, nur welches besser ist — auch der Erste kann mäßig sein. Dafür ist die Ampel links "
      "zuständig.",
      "<b>1.</b> is the best of the loaded versions, <b>2.</b> the next best and so on.<br><br>The points "
      "below say how far apart the ranks are: first place always gets 100 points, the others proportionally "
      "less. 99.5 points in second place means “practically level”, 60 points means “clearly "
      "worse”.<br><br><b>Rank says nothing about whether an image is good</b>, only which is better — even "
      "the first can be mediocre. That is what the light on the left is for."}},
    {"col.sharpness_tip",
     {"Bis zu welcher Feinheit das Bild noch echtes Detail zeigt, in Zyklen pro Pixel. 0,5 wäre die "
      "theoretische Obergrenze, gute Sonnenaufnahmen liegen bei 0,15–0,25. <b>Höher = "
      "schärfer.</b><br><br>Fallstrick: hartes Nachschärfen hebt den Wert, treibt aber auch das Rauschen "
      "hoch — immer beides zusammen lesen.",
      "How fine the image still carries real detail, in cycles per pixel. 0.5 would be the theoretical "
      "ceiling; good solar images land at 0.15–0.25. <b>Higher = sharper.</b><br><br>Pitfall: hard "
      "sharpening lifts this value but drives up the noise too — always read both together."}},
    {"col.sharpness_relative_tip",
     {"Bei Planeten wird die Schärfe <b>im Vergleich</b> der geladenen Versionen gemessen, nicht absolut. 0 "
      "dB ist der Durchschnitt, <b>höher = schärfer</b>; +3 dB heißt etwa doppelt so viel feines "
      "Detail.<br><br>Grund: ein Planetenscheibchen ist innen glatt. Das Verfahren, das bei Sonne und Mond "
      "einen absoluten Wert liefert, setzt Oberflächenstruktur voraus und wird bei Planeten unzuverlässig. "
      "Der Vergleich untereinander kommt dagegen ganz ohne solche Annahmen aus.<br><br>Deshalb gibt es hier "
      "keine Angabe „% vom Optimum“ — nur die Rangfolge ist belastbar.",
      "For planets, sharpness is measured <b>relative</b> to the other loaded versions, not in absolute "
      "terms. 0 dB is the average, <b>higher = sharper</b>; +3 dB means roughly twice as much fine "
      "detail.<br><br>Why: a planet's disc is smooth inside. The method that yields an absolute value for "
      "sun and moon assumes surface texture and becomes unreliable on planets. Comparing the versions with "
      "each other needs no such assumption.<br><br>That is why there is no “% of optimum” here — only the "
      "ranking is dependable."}},
    {"col.detail_tip",
     {"Wie viel echte Struktur im Bild steckt. Der Rauschanteil wird vorher abgezogen, damit Korn nicht als "
      "Detail zählt. <b>Höher = mehr echtes Detail.</b><br><br>Auf das beste Bild dieses Laufs = 1,00 "
      "normiert, also ein reiner Vergleichswert.",
      "How much real structure the image holds. The noise share is subtracted first so that grain does not "
      "count as detail. <b>Higher = more real detail.</b><br><br>Normalised to the best image of this run = "
      "1.00, so a purely relative value."}},
    {"col.snr_tip",
     {"Wie viel Struktur im Verhältnis zum Rauschen da ist, in Dezibel. <b>Höher = "
      "sauberer.</b><br><br>Feste Grenzen, unabhängig vom Vergleich: über 35 dB sehr sauber, 28–35 sauber, "
      "22–28 leicht körnig, 16–22 sichtbar verrauscht, darunter stark verrauscht. Die Farbe des Werts "
      "richtet sich danach.",
      "How much structure there is compared with the noise, in decibels. <b>Higher = "
      "cleaner.</b><br><br>Fixed thresholds, independent of the comparison: above 35 dB very clean, 28–35 "
      "clean, 22–28 slightly grainy, 16–22 visibly noisy, below that heavily noisy. The colour of the value "
      "follows these."}},
    {"col.noise_tip",
     {"Wie stark das pixelweise Rauschen ist — unabhängig davon, wie viel Struktur im Bild steckt. "
      "<b>Niedriger = besser.</b>",
      "How strong the per-pixel noise is — independent of how much structure the image holds. <b>Lower = "
      "better.</b>"}},
    {"col.as3_tip",
     {"Aus der AutoStakkert-Datei neben dem TIFF gelesen: wie gut die verwendeten Einzelbilder im Mittel "
      "bewertet wurden.<br><br>Nur <b>innerhalb derselben Aufnahme</b> vergleichbar — nicht zwischen "
      "verschiedenen Sessions. Ein Strich heißt: keine .as3 gefunden, was völlig in Ordnung ist.<br><br>Zum "
      "Zuordnen einer eigenen Datei anklicken.",
      "Read from the AutoStakkert file next to the TIFF: how well the frames used were rated on "
      "average.<br><br>Only comparable <b>within the same capture</b> — not between sessions. A dash means "
      "no .as3 was found, which is perfectly fine.<br><br>Click to assign a file yourself."}},
    {"col.as3_from",
     {"Gelesen aus <b>{file}</b>{manual}<br><br>Zum Ändern anklicken — dann kannst du eine andere .as3-Datei "
      "zuordnen.",
      "Read from <b>{file}</b>{manual}<br><br>Click to change — you can then assign a different .as3 file."}},
    {"col.as3_manual", {" (von dir zugeordnet)", " (assigned by you)"}},
    {"col.as3_none",
     {"Keine .as3 neben dieser Datei gefunden.<br><br>Normalerweise wird sie automatisch im selben Ordner "
      "gesucht. Heißt sie anders als das TIFF, kannst du sie hier <b>anklicken und selbst "
      "auswählen</b>.<br><br>Ohne .as3 wird trotzdem alles andere gemessen.",
      "No .as3 found next to this file.<br><br>Normally it is looked for automatically in the same folder. "
      "If it is named differently from the TIFF, you can <b>click here and pick it "
      "yourself</b>.<br><br>Everything else is measured regardless."}},
    {"quality.provisional",
     {"<br><br><i>Vorläufig — für eine belastbare Aussage oben Pixelgröße, Brennweite und Öffnung "
      "eintragen.</i>",
      "<br><br><i>Provisional — enter pixel size, focal length and aperture above for a firm "
      "statement.</i>"}},
    {"snr.usable",
     {"Brauchbar. Leichtes Korn ist beim Hineinzoomen sichtbar.",
      "Usable. Slight grain shows when you zoom in."}},
    {"snr.grainy",
     {"Sichtbar körnig. Mehr Frames stacken oder weniger schärfen.",
      "Visibly grainy. Stack more frames or sharpen less."}},
    {"snr.very_clean",
     {"Sehr sauber. Über 35 dB ist das Rauschen praktisch kein Thema.",
      "Very clean. Above 35 dB noise is practically a non-issue."}},
    {"snr.clean",
     {"Sauber. In diesem Bereich sieht man Rauschen erst beim starken Vergrößern.",
      "Clean. In this range noise only shows at high magnification."}},
    {"snr.noisy",
     {"Stark verrauscht. Hier dominiert das Rauschen über die Struktur.",
      "Heavily noisy. Noise dominates over structure here."}},
    {"snr.absolute",
     {"{value} dB — {note}<br><br>Diese Einordnung gilt <b>absolut</b>, unabhängig von den anderen geladenen "
      "Bildern.",
      "{value} dB — {note}<br><br>This rating is <b>absolute</b>, independent of the other loaded images."}},

    // Raw values of an opened row
    {"detail.resolution", {"Effektive Auflösung", "Effective resolution"}},
    {"detail.resolution_no_aperture",
     {"Öffnung eintragen für die Einordnung", "enter the aperture for a rating"}},
    {"detail.local", {"Lokale Schärfe", "Local sharpness"}},
    {"detail.local_note",
     {"Hochpass-Energie im Auswertefenster", "high-pass energy in the measurement window"}},
    {"detail.plateau", {"Rauschplateau", "Noise plateau"}},
    {"detail.plateau_none", {"nicht erkannt", "not detected"}},
    {"detail.plateau_early", {"früh = viel Rauschen", "early = lots of noise"}},
    {"detail.plateau_late", {"spät = sauber", "late = clean"}},
    {"detail.size", {"Größe in der Datei", "Size in the file"}},
    {"detail.background", {"Hintergrund", "Background"}},
    {"detail.background_note", {"Streuung im dunklen Bereich", "spread in the dark area"}},
    {"detail.shift", {"Versatz ausgeglichen", "Offset compensated"}},
    {"detail.shift_note", {"Fenster nachgeführt", "window tracked"}},
    {"detail.resolution_note",
     {"möglich wären {dawes}″ (kleiner = besser) — davon erreicht: {percent} %",
      "{dawes}″ would be possible (smaller is better) — reached: {percent} %"}},
    {"detail.resolution_tip",
     {"Der kleinste Abstand, den diese Aufnahme noch trennen kann, in Bogensekunden.<br><br><b>Kleiner ist "
      "besser</b> — 3,4″ heißt: zwei Details müssen mindestens 3,4 Bogensekunden auseinander liegen, damit "
      "man sie noch als zwei erkennt.<br><br>Daneben steht, was deine Öffnung theoretisch könnte. Dieser "
      "Wert ist immer <b>kleiner</b> als der erreichte, denn besser als die Physik geht es nicht. Der "
      "Prozentsatz sagt, wie nah du drankommst: über 70 % ist gut, unter 55 % bleibt spürbar Auflösung "
      "liegen — meist Seeing oder Fokus.",
      "The smallest separation this image can still resolve, in arc seconds.<br><br><b>Smaller is better</b> "
      "— 3.4″ means two details must be at least 3.4 arc seconds apart to still be seen as two.<br><br>Next "
      "to it is what your aperture could do in theory. That value is always <b>smaller</b> than the one "
      "reached, because you cannot beat physics. The percentage says how close you get: above 70 % is good, "
      "below 55 % leaves noticeable resolution on the table — usually seeing or focus."}},
    {"detail.local_tip",
     {"Ein zweiter, schneller Schärfewert: wie viel Kontrast auf kleinstem Raum steckt. <b>Höher = "
      "schärfer.</b><br><br>Nur im Vergleich der geladenen Bilder aussagekräftig. Achtung: Nachschärfen hebt "
      "diesen Wert besonders stark — steigt er deutlich, während der Rauschabstand fällt, wurde überschärft.",
      "A second, quick sharpness figure: how much contrast sits in the smallest space. <b>Higher = "
      "sharper.</b><br><br>Only meaningful when comparing the loaded images. Note: sharpening lifts this "
      "value especially strongly — if it rises sharply while the signal-to-noise falls, the image was "
      "oversharpened."}},
    {"detail.contrast_note", {"Tonwertumfang {range} %", "tonal range {range} %"}},
    {"detail.contrast_tip",
     {"Wie kräftig die Helligkeitsunterschiede sind. Der Tonwertumfang daneben sagt, wie viel der "
      "verfügbaren Helligkeitsstufen genutzt wird: <b>über 45 % ist knackig</b>, unter 25 % wirkt das Bild "
      "flau.<br><br>Kontrast lässt sich nachträglich fast beliebig verändern — deshalb zählt er im Vergleich "
      "nur mit 10 %.",
      "How strong the brightness differences are. The tonal range next to it says how much of the available "
      "brightness steps are used: <b>above 45 % is punchy</b>, below 25 % looks flat.<br><br>Contrast can be "
      "changed almost at will afterwards — which is why it only counts 10 % in the comparison."}},
    {"detail.plateau_value", {"ab Bin {bin}", "from bin {bin}"}},
    {"detail.plateau_tip",
     {"Ab hier versinkt das Bild im Rauschen — davor steckt echtes Detail, danach nur noch Korn. Die Skala "
      "geht von 0 bis 255.<br><br><b>Später ist besser:</b> über 160 sauber, unter 130 verschluckt das "
      "Rauschen bereits Detail.",
      "From here the image sinks into noise — before it there is real detail, after it only grain. The scale "
      "runs from 0 to 255.<br><br><b>Later is better:</b> above 160 clean, below 130 the noise is already "
      "swallowing detail."}},
    {"detail.size_scaled",
     {"auf {width} × {height} zurückgerechnet ({source})", "scaled back to {width} × {height} ({source})"}},
    {"detail.size_tip",
     {"Die Abmessungen, wie sie im TIFF stehen. Wurde mit Drizzle gestackt, ist das Bild größer als die "
      "Kamera aufgenommen hat — Keenstack rechnet es vor der Messung zurück, sonst wäre der Vergleich mit "
      "einer nicht gedrizzelten Version wertlos.",
      "The dimensions as stored in the TIFF. If stacked with drizzle, the image is larger than the camera "
      "recorded — Keenstack scales it back before measuring, otherwise comparing it with a non-drizzled "
      "version would be worthless."}},
    {"detail.background_tip",
     {"Wie unruhig der dunkle Himmel neben dem Objekt ist. <b>Niedriger ist besser.</b><br><br>Nur "
      "vorhanden, wenn im Bild überhaupt dunkler Hintergrund zu sehen ist — bei einem formatfüllenden "
      "Ausschnitt fehlt der Wert.",
      "How restless the dark sky beside the object is. <b>Lower is better.</b><br><br>Only present if there "
      "is dark background in the frame at all — for a full-frame crop the value is missing."}},
    {"detail.shift_tip",
     {"Um so viele Pixel wurde das Auswertefenster verschoben, damit es dieselbe Stelle trifft wie im ersten "
      "Bild. Ohne diesen Ausgleich würde man zwei verschiedene Stellen vergleichen.",
      "The measurement window was moved by this many pixels so that it hits the same spot as in the first "
      "image. Without this you would be comparing two different places."}},

    // Warnings, dialogs and messages
    {"dialog.choose_files", {"Gestackte Aufnahmen wählen", "Choose stacked images"}},
    {"dialog.as3_novalue_title", {"Kein Wert gefunden", "No value found"}},
    {"dialog.as3_assigned_title", {"Zugeordnet", "Assigned"}},
    {"dialog.load_image_first_title", {"Erst eine Aufnahme laden", "Load an image first"}},
    {"dialog.no_tiff_title", {"Keine TIFF-Dateien dabei", "No TIFF files among them"}},
    {"dialog.failed_title", {"Analyse fehlgeschlagen", "Analysis failed"}},
    {"dialog.no_files_read",
     {"Keine der Dateien konnte gelesen werden.", "None of the files could be read."}},
    {"dialog.no_files_measured", {"Keine Datei konnte gemessen werden.", "No file could be measured."}},
    {"dialog.unexpected", {"Unerwarteter Fehler bei der Analyse:", "Unexpected error during analysis:"}},
    {"dialog.tiff_filter",
     {"TIFF-Bilder (*.tif *.tiff *.TIF *.TIFF);;Alle Dateien (*)",
      "TIFF images (*.tif *.tiff *.TIF *.TIFF);;All files (*)"}},
    {"dialog.as3_filter",
     {"AutoStakkert-Datei (*.as3 *.AS3);;Alle Dateien (*)",
      "AutoStakkert file (*.as3 *.AS3);;All files (*)"}},
    {"warn.prefix", {"<b>Hinweis:</b> ", "<b>Note:</b> "}},
    {"warn.skipped", {"Übersprungen: ", "Skipped: "}},
    {"warn.window_clipped",
     {"Das angegebene Auswertefenster ({x}, {y}, {size} px) reicht über das Bild hinaus; gemessen wurde bei "
      "({mx}, {my}) mit {msize} px.",
      "The given measurement window ({x}, {y}, {size} px) reaches beyond the image; it was measured at "
      "({mx}, "
      "{my}) with {msize} px."}},
    {"dialog.as3_choose",
     {"AutoStakkert-Datei für {name} wählen", "Choose the AutoStakkert file for {name}"}},
    {"dialog.as3_novalue",
     {"In <b>{file}</b> steht keine Zeile „Median quality“.<br><br>Ist es wirklich die Protokolldatei von "
      "AutoStakkert? Sie wird beim Stacken neben dem Ergebnis abgelegt und ist eine Textdatei.",
      "There is no “Median quality” line in <b>{file}</b>.<br><br>Is it really the AutoStakkert log file? It "
      "is written next to the result when stacking and is a text file."}},
    {"dialog.as3_assigned",
     {"<b>{file}</b> gehört jetzt zu <b>{name}</b> (Median quality {value}).<br><br>Soll sie zu einer "
      "anderen Aufnahme gehören: in der Tabelle auf den Wert in der Spalte „as3“ klicken und die Datei dort "
      "wählen.",
      "<b>{file}</b> now belongs to <b>{name}</b> (median quality {value}).<br><br>To attach it to a "
      "different image, click the value in the “as3” column of the table and choose the file there."}},
    {"dialog.load_image_first",
     {"Zieh zuerst die TIFF-Datei ins Fenster. Danach lässt sich eine .as3 zuordnen — meist ist das gar "
      "nicht nötig, weil Keenstack sie automatisch neben dem TIFF sucht.",
      "Drag the TIFF into the window first. After that an .as3 can be assigned — usually that is not even "
      "necessary, because Keenstack looks for it next to the TIFF automatically."}},
    {"dialog.no_tiff",
     {"Keenstack liest TIFF-Dateien (.tif / .tiff). Ordner dürfen ebenfalls abgelegt werden — dann werden "
      "alle TIFFs darin geladen.<br><br>Die .as3 von AutoStakkert wird automatisch gefunden, wenn sie neben "
      "dem TIFF liegt — sie muss nicht getrennt geladen werden.",
      "Keenstack reads TIFF files (.tif / .tiff). You can also drop folders — then every TIFF inside is "
      "loaded.<br><br>The AutoStakkert .as3 is found automatically if it sits next to the TIFF — it does not "
      "have to be loaded separately."}},
};

} // namespace

// TEXTS is a read-only view over the whole ENTRIES table, so other code can get at the texts while
// the array itself stays private to this file. The view does not copy anything: it points at the
// array, which lives for the whole program, so the view stays valid the whole time. Its size is
// the number of entries, which updates by itself when an entry is added or removed. Each entry
// pairs a key with its German text first and its English text second, the same order as LANGUAGES.
// A new language therefore needs a new text in every entry, in that same position.
const std::span<const TextEntry> TEXTS{ENTRIES};

} // namespace keenstack
