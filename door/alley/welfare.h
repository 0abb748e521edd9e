#pragma once
// The welfare office's form and the post office that delivers its answer.

// The application form (main-menu key K); the decision waits in the
// record's welfare fields until the letter is read.
void apply_for_welfare(int pn);
// The post office behind the red door of the alley.
void post_office(int pn);
// Hands over and reads the letter from the welfare office, if one waits.
void get_mail(int pn);
