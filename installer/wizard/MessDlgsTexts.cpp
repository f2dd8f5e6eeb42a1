// The built-in caption and button texts of the language message dialog.
#include "MessDlgsLayout.h"

namespace kv::installer {

// Twelve tables, indexed by language as DialogTextsFor selects. In each row the captions follow
// TMsgDlgType up to mtConfirmation and the buttons follow TMsgDlgBtn, so a button's text sits at
// its enum value: mbRetry, 5, takes the sixth entry. Reordering either array changes which text
// every caller gets. Rows 0 and 1 are identical, so the default and out-of-range lookups give the
// same words. The ampersands in the Hungarian row mark each button's access-key letter, as in
// Windows button captions.
const std::array<DialogLanguageTexts, 12> DialogTexts = {{
    // 0: default, a copy of English
    {{"Warning", "Error", "Information", "Confirm"},
     {"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "No to all", "Yes to all", "Help"}},
    // 1: English
    {{"Warning", "Error", "Information", "Confirm"},
     {"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "No to all", "Yes to all", "Help"}},
    // 2: Russian
    {{"Предупреждение", "Ошибка", "Информация", "Подтверждение"},
     {"Да", "Нет", "OK", "Отмена", "Стоп", "Повтор", "Пропустить", "Все", "Нет для всех", "Да для всех", "Справка"}},
    // 3: Portuguese
    {{"Aviso", "Erro", "Informação", "Confirmação"},
     {"Sim", "Não", "OK", "Cancela", "Aborta", "Tenta Novamente", "Ignora", "Tudo", "Não para Tudo", "Sim para Tudo", "Ajuda"}},
    // 4: Turkish
    {{"Uyarı", "Hata", "Bilgi", "Doğrulama"},
     {"Evet", "Hayır", "TAMAM", "Vazgeç", "Durdur", "Tekrar", "İptal", "Hepsi", "Hepsine hayır", "Hepsine evet", "Yardım"}},
    // 5: German
    {{"Warnung", "Fehler", "Information", "Bestätigung"},
     {"Ja", "Nein", "OK", "Abbrechen", "Abbrechen", "Wiederholen", "Ignorieren", "Alle", "Nein zu allen", "Ja zu allen", "Hilfe"}},
    // 6: Dutch
    {{"Waarschuwing", "Fout", "Informatie", "Bevestiging"},
     {"Ja", "Nee", "OK", "Annuleren", "Afbreken", "Herhalen", "Negeren", "Alles", "Nee op alles", "Ja op alles", "?"}},
    // 7: French
    {{"Avertissement", "Erreur", "Information", "Confirmation"},
     {"Oui", "Non", "OK", "Annuler", "Abandonner", "Réessayer", "Ignorer", "Tout", "Non pour tous", "Oui pour tous", "Aide"}},
    // 8: Greek
    {{"Προσοχή!", "Λάθος", "Πληροφορία", "Επιβεβαίωση"},
     {"Ναι", "Όχι", "Εντάξει", "Άκυρο", "Ακύρωση", "Προσπάθεια", "Αγνόηση", "Όλα", "Όχι σε όλα", "Ναι σε όλα", "Βοήθεια"}},
    // 9: Spanish
    {{"Precaución", "Error", "Información", "Confirmación"},
     {"Si", "No", "OK", "Cancelar", "Abortar", "Reintentar", "Ignorar", "Todo", "No a todo", "Si a todo", "Ayuda"}},
    // 10: Slovenian
    {{"Opozorilo", "Napaka", "Informacija", "Potrdi"},
     {"Da", "Ne", "Vredu", "Razveljavi", "Prekini", "Ponovi", "Prezri", "Vse", "Vsem ne", "Da vsem", "Pomoč"}},
    // 11: Hungarian
    {{"Figyelmeztetés", "Hiba", "Információ", "Jóváhagyás"},
     {"&Igen", "&Nem", "OK", "&Mégsem", "&Megszakít", "Ú&jra", "&Kihagy", "&Mind", "&Egyiket sem", "&Mindet", "&Segítség"}},
}};

}  // namespace kv::installer
